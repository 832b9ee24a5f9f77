// The web view's local storage under "morvik:" keys. Reads never throw (a failure reads as
// absent) and write failures are ignored: the screens go on with the values they hold.
import { productInfo } from '@/productInfo.js';

export function storageKey(name) {
  return `${productInfo.slug}:${name}`;
}

function storage() {
  return globalThis.localStorage;
}

// The stored text, or null when absent or unreadable.
export function readText(name) {
  try {
    return storage().getItem(storageKey(name));
  } catch {
    return null;
  }
}

// The parsed JSON value, or undefined when absent, unreadable or not JSON.
export function readJson(name) {
  const text = readText(name);
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

// A missing key converts to 0, which every allowed range leaves out.
export function readNumber(name) {
  return Number(readText(name));
}

export function writeText(name, text) {
  try {
    storage().setItem(storageKey(name), String(text));
  } catch {
    // Storage refusing writes leaves the value this page holds.
  }
}

export function writeJson(name, value) {
  writeText(name, JSON.stringify(value));
}

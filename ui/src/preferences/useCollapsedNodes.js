// The collapsed profile, project, section and folder nodes, one set for the whole window, read
// once and written at every change.
import { shallowRef } from 'vue';
import { readCollapsedNodes } from './preferences.js';
import { writeJson } from './storage.js';

let collapsed = null;

function replace(next) {
  collapsed.value = next;
  writeJson('collapsed-nodes', [...next]);
}

function isOpen(key) {
  return !collapsed.value.has(key);
}

function toggle(key) {
  const next = new Set(collapsed.value);
  if (next.has(key)) next.delete(key);
  else next.add(key);
  replace(next);
}

function setOpen(keys, open) {
  const next = new Set(collapsed.value);
  for (const key of keys) {
    if (open) next.delete(key);
    else next.add(key);
  }
  replace(next);
}

export function useCollapsedNodes() {
  collapsed ??= shallowRef(readCollapsedNodes());
  return { collapsed, isOpen, toggle, setOpen };
}

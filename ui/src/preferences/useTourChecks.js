// The tour's ticked tasks, one set for the whole window; every change writes the whole list.
import { shallowRef } from 'vue';
import { readTourChecked } from './preferences.js';
import { writeJson } from './storage.js';

let checked = null;

function replace(next) {
  checked.value = next;
  writeJson('tour-checked', [...next]);
}

function isChecked(id) {
  return checked.value.has(id);
}

function setChecked(id, on) {
  const next = new Set(checked.value);
  if (on) next.add(id);
  else next.delete(id);
  replace(next);
}

function uncheckAll() {
  replace(new Set());
}

export function useTourChecks() {
  checked ??= shallowRef(new Set(readTourChecked()));
  return { checked, isChecked, setChecked, uncheckAll };
}

// The one context menu of the window: none, or the open menu at the pointer with its items.
import { shallowRef } from 'vue';
import { uiScale } from '@/display/uiScale.js';
import { normalizeMenu } from './normalizeMenu.js';

const current = shallowRef(null);

function open(event, items) {
  event.preventDefault();
  event.stopPropagation();
  const tidied = normalizeMenu(items);
  if (tidied.length === 0) {
    current.value = null;
    return;
  }
  const scale = uiScale();
  current.value = { x: event.clientX / scale, y: event.clientY / scale, items: tidied };
}

function close() {
  current.value = null;
}

export function useContextMenu() {
  return { current, open, close };
}

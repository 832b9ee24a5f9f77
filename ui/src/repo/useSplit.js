// A divider between an upper and a lower pane, its fraction stored under a preference key.
import { ref } from 'vue';
import { readNumber, writeText } from '@/preferences/storage.js';
import { trackDrag } from './pointerDrag.js';

const low = 0.15;
const high = 0.85;
const clamp = (n) => Math.min(Math.max(n, low), high);

export function storedFraction(key, fallback) {
  const n = readNumber(key);
  return Number.isFinite(n) && n >= low && n <= high ? n : fallback;
}

export function useSplit(key, fallback) {
  const fraction = ref(storedFraction(key, fallback));
  const box = ref(null);

  function start(event) {
    const rect = box.value?.getBoundingClientRect();
    if (!rect || rect.height <= 0) return;
    trackDrag(
      event,
      (dx, dy, e) => (fraction.value = clamp((e.clientY - rect.top) / rect.height)),
      () => writeText(key, String(fraction.value)),
    );
  }

  function reset() {
    fraction.value = fallback;
    writeText(key, String(fallback));
  }

  return { fraction, box, start, reset };
}

// The drawn window of a long list of fixed-height rows that sits somewhere inside a scrolling
// panel (the refs panel's branches and tags): where the panel's view falls on the list, measured
// on scroll, on a change of the panel's size and after the panel redraws.
import { computed, nextTick, onBeforeUnmount, onMounted, onUpdated, ref } from 'vue';
import { rowWindow } from '@/display/rowWindow.js';

const OVERSCAN = 12;
const ASSUMED_HEIGHT = 800;

// `scroller`, `list`: template refs of the panel and of the list's box; `count`: a ref of the
// number of rows; `rowHeight` in pixels.
export function useRowWindow(scroller, list, count, rowHeight) {
  const from = ref(0);
  const height = ref(ASSUMED_HEIGHT);
  let observer = null;

  function listTop() {
    return list.value.getBoundingClientRect().top - scroller.value.getBoundingClientRect().top;
  }

  // Only a change is written, so a redraw that moves nothing does not start another one.
  function measure() {
    if (!scroller.value || !list.value) return;
    const top = listTop();
    if (from.value !== -top) from.value = -top;
    const shown = scroller.value.clientHeight || ASSUMED_HEIGHT;
    if (height.value !== shown) height.value = shown;
  }

  const range = computed(() => rowWindow(from.value, height.value, rowHeight, count.value, OVERSCAN));
  const above = computed(() => range.value.first * rowHeight);
  const below = computed(() => (count.value - range.value.end) * rowHeight);

  // Brings row `index` into the drawn window, by the least movement of the panel.
  async function reveal(index) {
    if (!scroller.value || !list.value) return;
    const top = listTop() + index * rowHeight;
    const panel = scroller.value;
    if (top < 0) panel.scrollTop += top;
    else if (top + rowHeight > panel.clientHeight) panel.scrollTop += top + rowHeight - panel.clientHeight;
    measure();
    await nextTick();
  }

  onMounted(() => {
    scroller.value.addEventListener('scroll', measure, { passive: true });
    observer = new ResizeObserver(measure);
    observer.observe(scroller.value);
    measure();
  });
  onUpdated(measure);
  onBeforeUnmount(() => {
    scroller.value?.removeEventListener('scroll', measure);
    observer?.disconnect();
  });

  return { range, above, below, reveal };
}

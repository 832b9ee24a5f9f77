// The quick switcher's state, shared by the whole window.
import { ref } from 'vue';

const open = ref(false);

export function useSwitcher() {
  return {
    open,
    show: () => (open.value = true),
    hide: () => (open.value = false),
  };
}

// The help pane's state: open or not, and the topic it was last asked to show. The sequence number
// grows with every request, so asking for the topic already shown is a new request.
import { ref, shallowRef } from 'vue';

const open = ref(false);
const target = shallowRef(null);
let sequence = 0;

function showHelp(topic) {
  open.value = true;
  if (topic) target.value = { topic, sequence: ++sequence };
}

function hideHelp() {
  open.value = false;
}

function toggleHelp() {
  open.value = !open.value;
}

export function useHelp() {
  return { open, target, showHelp, hideHelp, toggleHelp };
}

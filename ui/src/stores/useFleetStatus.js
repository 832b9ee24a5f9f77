// The fleet status store, one for the page: this machine's fleet state, the newest revision kept.
// It reads the status and subscribes to "fleet-status" the first time a screen asks for it.
import { shallowRef } from 'vue';
import { fleetStatus } from '@/backend/calls/fleetCalls.js';
import { onFleetStatus } from '@/backend/events.js';
import { acceptsFleetStatus } from './fleetStatusRule.js';

const status = shallowRef(null);
let started = false;

function set(incoming) {
  if (acceptsFleetStatus(status.value, incoming)) status.value = incoming;
}

const store = { status, set };

export function useFleetStatus() {
  if (!started) {
    started = true;
    fleetStatus().then(set, () => {});
    onFleetStatus(set).catch(() => {});
  }
  return store;
}

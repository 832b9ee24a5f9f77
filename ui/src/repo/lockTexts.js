// The tooltip of an LFS lock mark: who holds it, since when, and what to do.

import { shortAge } from './branchStates.js';

// The age since a date-time text; empty when it does not read as a date.
export function lockAge(lockedAt, now = Date.now()) {
  const at = Date.parse(lockedAt ?? '');
  return Number.isNaN(at) ? '' : shortAge(at / 1000, now / 1000);
}

export function lockTitle(lock, now = Date.now()) {
  const age = lockAge(lock.lockedAt, now);
  const who = lock.mine ? 'Locked by you' : `Locked by ${lock.owner}`;
  const advice = lock.mine ? 'Unlock it from its menu when you’re done.' : 'Ask them to unlock it before you change it.';
  return `${who}${age ? `, ${age} ago` : ''}. ${advice}`;
}

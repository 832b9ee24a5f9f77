// Polls `check` every 50 ms for up to `tries` times (a minute), failing the test with `what` after that.
import assert from 'node:assert/strict';

export async function waitFor(check, what, tries = 1200) {
  for (let i = 0; i < tries; i++) {
    if (check()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail(`timed out waiting for ${what}`);
}

// A library call: every one of these commands answers the whole library.
import { invoke } from './bridge.js';
import { toLibrary } from './forms/library.js';

export async function callLibrary(command, args = {}) {
  return toLibrary(await invoke(command, args));
}

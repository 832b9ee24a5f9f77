// A repository call: local repositories go straight to the back end, a fleet path goes through
// `fleet_call` to the machine that has the repository.
import { invoke } from './bridge.js';
import { guardedCommands, parseFleetPath } from './fleetPaths.js';
import { noteRemoteState, remoteState, remoteStateKey } from './remoteState.js';

function repositoryKey(args) {
  if (typeof args.path === 'string') return 'path';
  if (typeof args.repoPath === 'string') return 'repoPath';
  return null;
}

function isEmptyReply(reply) {
  if (reply == null || reply === '') return true;
  if (Array.isArray(reply)) return reply.length === 0;
  return typeof reply === 'object' && Object.keys(reply).length === 0;
}

export async function callRepository(command, args = {}) {
  const key = repositoryKey(args);
  const fleet = key ? parseFleetPath(args[key]) : null;
  if (!fleet) return invoke(command, args);

  const stateKey = remoteStateKey(fleet.machine, fleet.url);
  const remoteArgs = { ...args, [key]: fleet.url, path: fleet.url };
  if (guardedCommands.has(command) && remoteState.has(stateKey)) {
    remoteArgs.expect = { ...remoteState.get(stateKey) };
  }
  const reply = await invoke('fleet_call', { machine: fleet.machine, command, args: remoteArgs });
  if (!isEmptyReply(reply)) noteRemoteState(stateKey, command, reply);
  return reply;
}

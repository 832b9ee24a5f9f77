// The fleet: this machine's membership and command, and the grid of published statuses.
import { invoke } from '../bridge.js';
import { toFleetGrid, toFleetStatus } from '../forms/fleet.js';

const status = async (command, args) => toFleetStatus(await invoke(command, args));

export const fleetStatus = () => status('fleet_status');
export const fleetLeave = () => status('fleet_leave');
export const fleetDropCommand = () => status('fleet_drop_command');
export const fleetJoin = (joinString, name, password, code) => status('fleet_join', { joinString, name, password, code });
export const fleetTakeCommand = (password, code) => status('fleet_take_command', { password, code });

export async function fleetGrid() {
  return toFleetGrid(await invoke('fleet_grid'));
}

// The repositories another machine offers.
export async function fleetRepositories(machine) {
  const reply = await invoke('fleet_call', { machine, command: 'fleet_repositories', args: {} });
  return reply?.repositories;
}

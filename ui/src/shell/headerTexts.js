// The words of the header's fleet and agent controls, from the stores' states.

// The Grend pill, or null when it is not shown. `timeText` writes the session's end.
export function grendPill(fleet, timeText) {
  if (!fleet?.joined) return null;
  if (fleet.grendUntil) {
    return {
      active: true,
      label: 'Grend',
      name: 'Grend mode is on; open the Grendak tab',
      tooltip: `Grend mode: this window can work on every machine of the fleet. Ends at ${timeText(fleet.grendUntil)} unless used (each use extends it); Stand down in the Grendak tab ends it now.`,
    };
  }
  if (fleet.state !== 'online') return null;
  return {
    active: false,
    label: 'Take command',
    name: 'Take command of the fleet',
    tooltip: 'Take command: the admin password and a code make this window Grend of the fleet',
  };
}

// The agent button, or null while agent access is off.
export function agentButton(status) {
  if (!status?.enabled) return null;
  const agents = status.agents ?? [];
  const count = agents.length;
  const who = count === 1 ? 'an AI agent is' : `${count} AI agents are`;
  const labels = agents.map((agent) => agent.label).join(', ');
  return {
    count,
    connected: !!status.connected,
    tooltip:
      count > 0
        ? `MCP server: ${who} connected and can reach the repositories you opened to them in Settings: ${labels}. Click to disconnect one, or turn agent access off.`
        : 'MCP server: agent access is on, waiting for an AI agent to connect. Click to turn it off.',
    name: status.connected
      ? `MCP server, ${Math.max(count, 1)} connected; disconnect one or turn agent access off`
      : 'MCP server on, waiting for an agent; turn it off',
  };
}

// The agent button's menu: one entry per connected agent, then turning access off.
export function agentMenu(status, { disconnect, disable }) {
  return [
    ...(status?.agents ?? []).map((agent) => ({
      label: `Disconnect ${agent.label}`,
      icon: 'x',
      run: () => disconnect(agent.id),
    })),
    'divider',
    { label: 'Turn agent access off', icon: 'x', danger: true, run: () => disable() },
  ];
}

function fleetState(fleet) {
  if (fleet.state === 'online') return 'connected to Grendak';
  if (fleet.state === 'refused') return `not admitted: ${fleet.note ?? ''}`;
  return 'reconnecting to Grendak';
}

// The fleet button, or null when this machine is in no fleet.
export function fleetButton(fleet) {
  if (!fleet?.joined) return null;
  const grend = fleet.grendUntil ? ', Grend' : '';
  return {
    label: ` ⚡ ${fleet.machine}`,
    state: fleet.state,
    grend: !!fleet.grendUntil,
    tooltip: `Fleet: this machine is ${fleet.machine}, ${fleetState(fleet)}${grend}. Open the Grendak tab.`,
  };
}

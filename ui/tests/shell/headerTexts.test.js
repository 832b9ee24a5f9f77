import { describe, expect, it } from 'vitest';
import { agentButton, agentMenu, fleetButton, grendPill } from '@/shell/headerTexts.js';

const at = () => '14:05';

describe('the Grend pill', () => {
  it('shows an active session, offers command while online, and is absent otherwise', () => {
    expect(grendPill({ joined: true, state: 'reconnecting', grendUntil: 10 }, at)).toMatchObject({
      active: true,
      label: 'Grend',
      tooltip:
        'Grend mode: this window can work on every machine of the fleet. Ends at 14:05 unless used (each use extends it); Stand down in the Grendak tab ends it now.',
    });
    expect(grendPill({ joined: true, state: 'online', grendUntil: null }, at)).toMatchObject({
      active: false,
      label: 'Take command',
      name: 'Take command of the fleet',
    });
    expect(grendPill({ joined: true, state: 'refused', grendUntil: null }, at)).toBeNull();
    expect(grendPill({ joined: false, state: 'online' }, at)).toBeNull();
    expect(grendPill(null, at)).toBeNull();
  });
});

describe('the fleet button', () => {
  it.each([
    [{ state: 'online' }, 'Fleet: this machine is pc1, connected to Grendak. Open the Grendak tab.'],
    [{ state: 'refused', note: 'unknown machine' }, 'Fleet: this machine is pc1, not admitted: unknown machine. Open the Grendak tab.'],
    [{ state: 'refused' }, 'Fleet: this machine is pc1, not admitted: . Open the Grendak tab.'],
    [{ state: 'connecting', grendUntil: 5 }, 'Fleet: this machine is pc1, reconnecting to Grendak, Grend. Open the Grendak tab.'],
  ])('words %j', (fields, tooltip) => {
    const button = fleetButton({ joined: true, machine: 'pc1', ...fields });
    expect(button.tooltip).toBe(tooltip);
    expect(button.label).toBe(' ⚡ pc1');
  });
});

describe('the agent button', () => {
  it('waits, names one agent, or counts several', () => {
    expect(agentButton({ enabled: false })).toBeNull();
    expect(agentButton({ enabled: true, connected: false, agents: [] })).toMatchObject({
      count: 0,
      tooltip: 'MCP server: agent access is on, waiting for an AI agent to connect. Click to turn it off.',
      name: 'MCP server on, waiting for an agent; turn it off',
    });
    expect(agentButton({ enabled: true, connected: true, agents: [{ id: 'a', label: 'Claude' }] }).tooltip).toBe(
      'MCP server: an AI agent is connected and can reach the repositories you opened to them in Settings: Claude. Click to disconnect one, or turn agent access off.',
    );
    const two = agentButton({ enabled: true, connected: true, agents: [{ label: 'A' }, { label: 'B' }] });
    expect(two.tooltip).toContain('MCP server: 2 AI agents are connected and can reach');
    expect(two.name).toBe('MCP server, 2 connected; disconnect one or turn agent access off');
  });

  it('offers to disconnect each agent, then to turn access off', () => {
    const calls = [];
    const items = agentMenu(
      { agents: [{ id: 'a1', label: 'Claude' }] },
      { disconnect: (id) => calls.push(id), disable: () => calls.push('off') },
    );
    expect(items.map((i) => (i === 'divider' ? i : i.label))).toEqual(['Disconnect Claude', 'divider', 'Turn agent access off']);
    expect(items[2].danger).toBe(true);
    items[0].run();
    items[2].run();
    expect(calls).toEqual(['a1', 'off']);
  });
});

import { describe, expect, it } from 'vitest';
import { gridColumns, gridRows, reportAge, reportRoute, upToDateItems, usableMachines } from '@/fleet/fleetGrid.js';
import { handOverItems, handOverRow, initialSides } from '@/fleet/handOver.js';
import { fleetStateText, holdsGrend } from '@/fleet/fleetTexts.js';

const report = (machine, key, more = {}) => ({
  machine,
  key,
  name: key,
  place: 'Work',
  url: `https://example.com/${key}.git`,
  branch: 'main',
  changed: 0,
  ahead: 0,
  behind: 0,
  at: 1000,
  ...more,
});

describe('fleet grid', () => {
  it('writes a report age in whole units, never below now', () => {
    const cases = [
      [1000, 'now'],
      [1000 + 59, 'now'],
      [1000 + 90, '1m'],
      [1000 + 2 * 3600 + 5, '2h'],
      [1000 + 25 * 3600, '1d'],
      [900, 'now'],
    ];
    for (const [now, text] of cases) expect(reportAge(1000, now), String(now)).toBe(text);
  });

  it('puts this machine first, the others by name, and only the online ones among the usable', () => {
    const status = {
      joined: true,
      machine: 'mid',
      state: 'online',
      machines: [
        { name: 'zed', online: true },
        { name: 'mid', online: true },
        { name: 'abe', online: false },
      ],
    };
    const columns = gridColumns(status);
    expect(columns.map((c) => c.name)).toEqual(['mid', 'abe', 'zed']);
    expect(usableMachines(columns)).toEqual(['mid', 'zed']);
    expect(usableMachines(gridColumns({ ...status, machines: [{ name: 'abe', online: false }] }))).toEqual(['mid']);
  });

  it('groups reports by key, names a row after this machine, and sorts by place then name', () => {
    const rows = gridRows({
      here: 'a',
      reports: [
        report('b', 'k1', { name: 'there-name', place: 'Work' }),
        report('a', 'k1', { name: 'app', place: 'Work', path: '/r/app', repoId: 'r1' }),
        report('b', 'k2', { name: 'lib', place: 'Home' }),
        report('b', 'k3', { name: 'alpha', place: 'Work' }),
      ],
    });
    expect(rows.map((r) => `${r.place}/${r.name}`)).toEqual(['Home/lib', 'Work/alpha', 'Work/app']);
    expect(Object.keys(rows[2].cells).sort()).toEqual(['a', 'b']);
    expect(reportRoute(rows[2].cells.a, 'a')).toBe('/repo/r1');
    expect(reportRoute(rows[2].cells.b, 'a')).toBe('/repo/fleet:b:https%3A%2F%2Fexample.com%2Fk1.git');
    expect(upToDateItems(rows, new Set(['k1', 'k2']), 'a', 'a')).toEqual([{ machine: 'a', name: 'app', path: '/r/app' }]);
  });
});

describe('hand-over dialog', () => {
  const row = (cells) => ({ key: 'k', name: 'app', place: 'Work', cells });

  it('starts leaving another machine for this one', () => {
    expect(initialSides(['here', 'b', 'c'], 'here')).toEqual({ from: 'b', to: 'here' });
    expect(initialSides(['here'], 'here')).toEqual({ from: 'here', to: null });
  });

  it('says what each row can do', () => {
    const cases = [
      [{ b: report('b', 'k', { changed: 2, ahead: 1 }), a: report('a', 'k') }, true, '✎2 · ↑1'],
      [{ b: report('b', 'k'), a: report('a', 'k') }, true, 'clean'],
      [{ b: report('b', 'k'), a: report('a', 'k', { changed: 3 }) }, false, '✎3 on a: commit or discard there first'],
      [{ b: report('b', 'k') }, false, 'not on a'],
      [{ a: report('a', 'k') }, false, 'not on b'],
    ];
    for (const [cells, possible, status] of cases) {
      expect(handOverRow(row(cells), 'b', 'a')).toMatchObject({ possible, status });
    }
  });

  it('makes items of the possible, included rows with both paths', () => {
    const rows = [
      { key: 'k1', name: 'one', cells: { b: report('b', 'k1'), a: report('a', 'k1', { path: '/r/one' }) } },
      { key: 'k2', name: 'two', cells: { b: report('b', 'k2'), a: report('a', 'k2') } },
      { key: 'k3', name: 'three', cells: { b: report('b', 'k3') } },
    ];
    const items = handOverItems(rows, { from: 'b', to: 'a', included: new Set(['k1', 'k2', 'k3']), messages: { k1: 'wip' } }, 'a');
    expect(items).toEqual([
      {
        name: 'one',
        from: { machine: 'b', path: 'fleet://b/https%3A%2F%2Fexample.com%2Fk1.git' },
        to: { machine: 'a', path: '/r/one' },
        message: 'wip',
      },
    ]);
  });
});

describe('fleet texts', () => {
  it('words the connection state and the session by the window clock', () => {
    expect(fleetStateText({ state: 'online' })).toBe('Online');
    expect(fleetStateText({ state: 'refused', note: 'revoked' })).toBe('Not admitted — revoked');
    expect(fleetStateText({ state: 'connecting', retryIn: 8 })).toBe('Connecting — next try in 8 s');
    expect(fleetStateText({ state: 'connecting', retryIn: null })).toBe('Connecting…');
    expect(holdsGrend({ grendUntil: 2000 }, 1999)).toBe(true);
    expect(holdsGrend({ grendUntil: 2000 }, 2000)).toBe(false);
    expect(holdsGrend({ grendUntil: null }, 0)).toBe(false);
  });
});

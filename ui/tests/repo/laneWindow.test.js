import { describe, expect, it } from 'vitest';
import { dotPlace, laneSlots, laneWindow, slotOf, viewLaneCount } from '@/repo/laneWindow.js';

// A row in view: its dot's lane, the lanes it links to and those passing through it.
const row = (lane, { through = [], incoming = [], outgoing = [] } = {}) => ({ lane, through, incoming, outgoing });
const range = (from, to) => Array.from({ length: to - from }, (_, i) => from + i);

describe('the lanes a graph column shows', () => {
  it('holds as many whole lanes as fit its width', () => {
    // centre of lane n at 14 + 22n, a dot 6 px on each side
    expect([laneSlots(28), laneSlots(49), laneSlots(50), laneSlots(197), laneSlots(10)]).toEqual([1, 1, 2, 8, 1]);
  });

  it('gives the slots to the selected lane, then the dots, then the links, then the lanes passing through', () => {
    const width = 197; // 8 slots
    const passing = range(1, 40);
    const cases = [
      { name: 'every lane fits', rows: [row(0, { through: [5] }), row(5, { through: [0] })], want: [0, 5] },
      { name: 'the newest merges, all on lane 0', rows: [row(0, { incoming: [1] }), row(0, { incoming: [2] })], want: [0, 1, 2] },
      {
        name: 'two lanes of dots far apart, 39 passing between them',
        rows: [row(0, { through: [...passing, 40] }), row(40, { through: [0, ...passing] })],
        want: [0, 1, 2, 3, 4, 5, 6, 40],
      },
      {
        name: 'a link to a dot before a lane passing through',
        rows: [row(0, { through: range(1, 20), outgoing: [30] }), row(12, { through: [0, ...range(1, 12), 30] })],
        want: [0, 1, 2, 3, 4, 5, 12, 30],
      },
      {
        name: 'more lanes of dots than slots: the most dots first',
        rows: [...range(20, 30).map((n) => row(n)), row(3), row(3), row(50), row(50)],
        want: [3, 20, 21, 22, 23, 24, 25, 50],
      },
      { name: 'the selected lane first of all', rows: range(20, 30).map((n) => row(n)), selected: 29, want: [20, 21, 22, 23, 24, 25, 26, 29] },
      {
        name: 'lanes already shown stay among their equals',
        rows: range(0, 12).map((n) => row(n)),
        previous: { lanes: [4, 5, 6, 7, 8, 9, 10, 11], slots: 8 },
        want: [4, 5, 6, 7, 8, 9, 10, 11],
      },
      { name: 'nothing in view', rows: [], want: [0] },
    ];
    for (const c of cases) {
      const window = laneWindow({ rows: c.rows, selected: c.selected ?? null, width, previous: c.previous ?? null });
      expect(window, c.name).toEqual({ lanes: c.want, slots: 8 });
    }
  });

  it('counts the lanes the rows in view draw', () => {
    expect(viewLaneCount([row(0, { through: [3, 7], outgoing: [9] }), row(9, { incoming: [0], through: [3] })])).toBe(4);
    expect(viewLaneCount([])).toBe(0);
  });

  it('places a lane in its slot, one not shown in the gap where it lies, and pins a dot beside a shown lane', () => {
    const window = { lanes: [2, 5, 9], slots: 3 };
    expect([0, 2, 3, 5, 9, 12].map((lane) => slotOf(lane, window))).toEqual([-0.5, 0, 0.5, 1, 2, 2.5]);
    expect([0, 5, 7, 12].map((lane) => dotPlace(lane, window))).toEqual([
      { slot: 0, beyond: 'left' },
      { slot: 1, beyond: null },
      { slot: 1, beyond: 'right' },
      { slot: 2, beyond: 'right' },
    ]);
  });
});

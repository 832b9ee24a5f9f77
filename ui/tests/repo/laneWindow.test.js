import { describe, expect, it } from 'vitest';
import { dotPlace, laneSlots, laneWindow } from '@/repo/laneWindow.js';

describe('the lanes a graph column shows', () => {
  it('holds as many whole lanes as fit its width', () => {
    // centre of lane n at 14 + 22n, a dot 6 px on each side
    expect([laneSlots(28), laneSlots(49), laneSlots(50), laneSlots(197), laneSlots(10)]).toEqual([1, 1, 2, 8, 1]);
  });

  it('follows the dots of the rows in view, the selected one first, and stays put while they allow', () => {
    const width = 197; // 8 slots
    const cases = [
      // what is in view, the window's first lane
      { name: 'every lane fits', dots: [0, 5], laneCount: 8, want: 0 },
      { name: 'the newest merges, all on lane 0', dots: [0, 0, 0], laneCount: 161, want: 0 },
      { name: 'deep in the topics', dots: [40, 41, 42, 43, 44], laneCount: 161, want: 37 },
      { name: 'the last lanes', dots: [158, 159, 160], laneCount: 161, want: 153 },
      { name: 'most dots win over one far off', dots: [0, 150, 151, 152, 153], laneCount: 161, want: 146 },
      { name: 'the selected one wins over the most', dots: [0, 150, 151, 152, 153], selected: 0, laneCount: 161, want: 0 },
      { name: 'kept where it still holds them', dots: [40, 41], previous: 36, laneCount: 161, want: 36 },
      { name: 'moved the least to take them in', dots: [40, 50], previous: 20, laneCount: 161, want: 33 },
      { name: 'never past the last lane', dots: [38], previous: 80, laneCount: 40, want: 32 },
    ];
    for (const c of cases) {
      const window = laneWindow({ dots: c.dots, selected: c.selected ?? null, laneCount: c.laneCount, width, previous: c.previous ?? 0 });
      expect(window, c.name).toEqual({ first: c.want, slots: 8 });
    }
  });

  it('pins a dot beyond the window to the edge slot on its side', () => {
    const window = { first: 10, slots: 8 };
    expect([3, 10, 17, 18, 160].map((lane) => dotPlace(lane, window))).toEqual([
      { lane: 10, beyond: 'left' },
      { lane: 10, beyond: null },
      { lane: 17, beyond: null },
      { lane: 17, beyond: 'right' },
      { lane: 17, beyond: 'right' },
    ]);
  });
});

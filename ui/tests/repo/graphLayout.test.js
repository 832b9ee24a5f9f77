import { describe, expect, it } from 'vitest';
import {
  HEADER_HEIGHT,
  MAX_TRACK,
  ROW_HEIGHT,
  drawnTop,
  positionFor,
  rowsPosition,
  rowsTrack,
  scrollAt,
  stepIndex,
  visibleRange,
} from '@/repo/graphLayout.js';

const offset = HEADER_HEIGHT;
const height = 800;

describe('a history taller than an element can be', () => {
  // Where row `index` stands on screen for a list scrolled to `scroll`, as the list draws it.
  const screenTop = (index, scroll, count) => {
    const track = rowsTrack(count, height);
    const position = rowsPosition(scroll, offset, track);
    const { first } = visibleRange(position, height, count);
    return offset + drawnTop(first, position, scroll, offset) + (index - first) * ROW_HEIGHT - scroll;
  };

  it('maps the scroll range onto every row: the top shows the first, the bottom the last', () => {
    for (const count of [10, 200_000, 1_000_000, 5_000_000]) {
      const track = rowsTrack(count, height);
      expect(track.height).toBe(Math.min(count * ROW_HEIGHT, MAX_TRACK));
      const bottom = offset + Math.max(0, track.height - height);
      const top = visibleRange(rowsPosition(0, offset, track), height, count);
      const end = visibleRange(rowsPosition(bottom, offset, track), height, count);
      expect(top.first, `${count}`).toBe(0);
      expect(end.end, `${count}`).toBe(count);
      if (count * ROW_HEIGHT > height) expect(screenTop(count - 1, bottom, count) + ROW_HEIGHT).toBeCloseTo(height, 6);
      expect(screenTop(0, 0, count)).toBe(offset);
    }
  });

  it('scrolls one to one while the rows fit, and moves rows evenly where they are mapped', () => {
    expect(rowsTrack(1000, height).ratio).toBe(1);
    const count = 2_000_000;
    const track = rowsTrack(count, height);
    expect(track.ratio).toBeGreaterThan(1);
    // One px of scrolling anywhere moves the rows by the same amount.
    const step = (scroll) => screenTop(1000, scroll, count) - screenTop(1000, scroll + 1, count);
    expect(step(5000)).toBeCloseTo(step(9_000_000), 6);
  });

  it('brings a row into view below the header, and a position survives the way to a scroll and back', () => {
    const count = 1_500_000;
    const track = rowsTrack(count, height);
    for (const index of [0, 1, 700_000, count - 1]) {
      const to = positionFor(index, -offset, height);
      if (to == null) continue;
      const scroll = scrollAt(to, offset, track);
      expect(rowsPosition(scroll, offset, track)).toBeCloseTo(to, 3);
      const y = index * ROW_HEIGHT - to;
      expect(y >= HEADER_HEIGHT && y + ROW_HEIGHT <= height, `${index}`).toBe(true);
    }
    expect(positionFor(10, 0, height)).toBeNull(); // already in view
  });
});

describe('graph geometry', () => {
  it('arrow keys move by position through "wip" and the rows, stopping at both ends', () => {
    const cases = [
      // from, step, count, wip shown, expected
      [null, 1, 5, true, -1],
      [null, -1, 5, false, 0],
      [-1, -1, 5, true, -1],
      [-1, 1, 5, true, 0],
      [0, -1, 5, false, 0],
      [3, 1, 5, false, 4],
      [4, 1, 5, false, 4],
      [999_998, 1, 1_000_000, false, 999_999],
      [null, 1, 0, false, null],
    ];
    for (const [from, step, count, wip, want] of cases) expect(stepIndex(from, step, count, wip), `${from}${step}`).toBe(want);
  });

});

import { describe, expect, test } from 'vitest';
import * as m from '@/merge/mergeModel.js';

const conflict = (ours, theirs, base = []) => ({ kind: 'conflict', base, ours, theirs });
const labels = { ours: 'main', theirs: 'feature', base: 'base' };
const fresh = { picks: [], undone: false };
const lines = (region, state) => m.regionLines(region, state).map((l) => l.text);

describe('picks and ticks', () => {
  const region = conflict(['a', 'b'], ['c']);

  test('ticking theirs then ours, then unticking each', () => {
    let state = m.tickSide(region, m.tickSide(region, fresh, 'theirs'), 'ours');
    expect(lines(region, state)).toEqual(['c', 'a', 'b']);
    state = m.tickSide(region, state, 'theirs');
    expect(lines(region, state)).toEqual(['a', 'b']);
    state = m.tickSide(region, state, 'ours');
    expect(m.isOpen(region, state)).toBe(true);
    expect(m.renderRegion(region, state)).toBe('\n');
  });

  test('lines of one side keep their order whatever the click order', () => {
    const state = m.togglePick(m.togglePick(fresh, 'ours', 1), 'ours', 0);
    expect(lines(region, state)).toEqual(['a', 'b']);
    expect(m.isSideTicked(region, state, 'ours')).toBe(true);
    expect(m.isSideTicked(region, m.togglePick(state, 'ours', 0), 'ours')).toBe(false);
  });

  test('ticking an empty side settles the conflict with nothing', () => {
    const empty = conflict([], ['x']);
    const state = m.tickSide(empty, fresh, 'ours');
    expect(m.renderRegion(empty, state)).toBe('');
    expect(m.regionStatus(empty, state, '')).toBe('picked');
    expect(m.isSideTicked(empty, state, 'ours')).toBe(true);
  });

  test('take all replaces every conflict with one side and leaves the rest', () => {
    const regions = [conflict(['a'], ['b']), { kind: 'ours', base: ['x'], ours: ['y'], theirs: ['x'] }, conflict(['c'], [])];
    const states = [m.togglePick(fresh, 'ours', 0), { picks: [], undone: true }, fresh];
    const taken = m.takeAll(regions, states, 'theirs');
    expect(taken[0].picks).toEqual([{ side: 'theirs', line: 0 }]);
    expect(taken[1]).toBe(states[1]);
    expect(taken[2].picks).toEqual([{ side: 'theirs', line: -1 }]);
  });
});

describe('statuses, heights and origins', () => {
  test('a one-sided deletion, then its base put back', () => {
    const region = { kind: 'ours', base: ['x', 'y'], ours: [], theirs: ['x', 'y'] };
    expect(m.renderRegion(region, fresh)).toBe('');
    expect(m.regionHeight(region, '')).toBe(2);
    const undone = m.toggleUndone(fresh);
    expect(m.renderRegion(region, undone)).toBe('x\ny\n');
    expect(m.lineOrigins(region, undone, 'x\ny\n')).toEqual(['base', 'base']);
    expect(m.regionStatus(region, undone, 'x\ny\n')).toBe('auto');
  });

  test.each([
    ['deleting the open line', '', 'edited', 0],
    ['typing into the open line', 'mine\n', 'edited', 0],
    ['leaving it', '\n', 'open', 1],
  ])('an open conflict after %s', (_, slice, status, open) => {
    const region = conflict(['a'], ['b']);
    expect(m.regionStatus(region, fresh, slice)).toBe(status);
    expect(m.openCount([region], [fresh], [slice])).toBe(open);
  });

  test('an edited open conflict is written as typed, without markers', () => {
    const region = conflict(['a'], ['b']);
    expect(m.resultText([region], [fresh], [''], labels, true)).toBe('');
    expect(m.lineOrigins(region, fresh, 'p\nq\n')).toEqual(['edited', 'edited']);
  });

  test.each([
    ['', 0],
    ['a', 1],
    ['a\n', 1],
    ['a\nb', 2],
    ['\n\n', 2],
  ])('lineCount(%j) is %i', (text, count) => expect(m.lineCount(text)).toBe(count));

  test('heights: same by its base, others by the longest side and at least 1', () => {
    expect(m.regionHeight({ kind: 'same', base: [], ours: [], theirs: [] }, '')).toBe(0);
    expect(m.regionHeight({ kind: 'ours', base: ['a', 'b', 'c'], ours: ['x', 'y'], theirs: ['a', 'b', 'c'] }, 'x\ny\n')).toBe(3);
    expect(m.regionHeight(conflict([], []), '')).toBe(1);
    expect(m.regionHeight(conflict(['a'], []), 'a\nb\nc\n')).toBe(3);
  });
});

describe('the text written to the file', () => {
  const regions = [{ kind: 'same', base: ['top'], ours: ['top'], theirs: ['top'] }, conflict(['a'], ['b'], ['o']), { kind: 'theirs', base: ['x'], ours: ['x'], theirs: ['y'] }];

  test('every conflict open: markers labelled with both sides, the base left out', () => {
    const states = m.initialStates(regions);
    const slices = m.startingSlices(regions, states, null);
    expect(slices).toEqual(['top\n', '\n', 'y\n']);
    expect(m.resultText(regions, states, slices, labels, true)).toBe('top\n<<<<<<< main\na\n=======\nb\n>>>>>>> feature\ny\n');
  });

  test.each([
    [false, 'top\nb\ny'],
    [true, 'top\nb\ny\n'],
  ])('finalNewline %s', (finalNewline, text) => {
    const states = m.initialStates(regions);
    states[1] = m.tickSide(regions[1], states[1], 'theirs');
    const slices = m.startingSlices(regions, states, null);
    expect(m.resultText(regions, states, slices, labels, finalNewline)).toBe(text);
  });

  test('a saved result opens as one edited block with no open conflict', () => {
    const states = m.initialStates(regions);
    const slices = m.startingSlices(regions, states, 'top\nmine\ny');
    expect(slices).toEqual(['top\nmine\ny\n', '', '']);
    expect(m.openCount(regions, states, slices)).toBe(0);
    expect(m.regionStatus(regions[0], states[0], slices[0])).toBe('edited');
  });

  test.each([
    ['=======', true],
    ['======= x', true],
    ['<<<<<<< main', true],
    ['>>>>>>>', true],
    ['========', false],
    ['a =======', false],
  ])('hasMarkerLines(%j) is %s', (line, has) => expect(m.hasMarkerLines(`ok\n${line}\nok\n`)).toBe(has));
});

describe('following typing', () => {
  // Insertion of `length` characters at `at`.
  const insertAt = (at, length) => (pos, assoc) => (pos > at || (pos === at && assoc > 0) ? pos + length : pos);

  test('text typed at the start of a region belongs to it; where empty regions meet, to the first', () => {
    const bounds = [0, 4, 4, 6];
    const mapped = m.mapBounds(bounds, insertAt(4, 2), 8);
    expect(mapped).toEqual([0, 4, 6, 8]);
    expect(m.slicesOf('top\nxxy\n', mapped)).toEqual(['top\n', 'xx', 'y\n']);
  });

  test('text added at the very end belongs to the last region', () => {
    expect(m.mapBounds([0, 2, 4], insertAt(4, 3), 7)).toEqual([0, 2, 7]);
  });
});

import { describe, expect, it } from 'vitest';
import { ageClass, relativeAge } from '@/display/age.js';
import { dateTimeText } from '@/display/dateTimeText.js';
import { rowWindow } from '@/display/rowWindow.js';

const now = 1_700_000_000;

describe('relativeAge', () => {
  it.each([
    [0, 'just now'],
    [59, 'just now'],
    [60, '1m ago'],
    [3 * 3600 + 5, '3h ago'],
    [3 * 86400, '3d ago'],
    [13 * 86400, '1w ago'],
    [30 * 86400, '1mo ago'],
    [400 * 86400, '1y ago'],
    [-50, 'just now'],
  ])('%i seconds back reads %j', (back, text) => {
    expect(relativeAge(now - back, now)).toBe(text);
  });
});

describe('ageClass', () => {
  it.each([
    [0.5, 'hot'],
    [1, 'warm'],
    [6.9, 'warm'],
    [7, 'cool'],
    [29.9, 'cool'],
    [30, 'cold'],
  ])('%f days is %j', (days, name) => {
    expect(ageClass(now - days * 86400, now)).toBe(name);
  });
});

describe('dateTimeText', () => {
  it('writes local date and time with two-digit parts', () => {
    const t = new Date(2024, 2, 5, 7, 9, 30).getTime() / 1000;
    expect(dateTimeText(t)).toBe('2024-03-05 07:09');
  });
});

describe('rowWindow', () => {
  it('draws the rows in view and the overscan on each side, within the list', () => {
    const cases = [
      { name: 'at the top', from: 0, height: 240, count: 1000, want: { first: 0, end: 22 } },
      { name: 'scrolled into the list', from: 2400, height: 240, count: 1000, want: { first: 88, end: 122 } },
      { name: 'list starting below the view', from: -800, height: 240, count: 1000, want: { first: 0, end: 0 } },
      { name: 'list starting inside the view', from: -120, height: 240, count: 1000, want: { first: 0, end: 17 } },
      { name: 'near the end', from: 23800, height: 240, count: 1000, want: { first: 979, end: 1000 } },
      { name: 'past the end', from: 50000, height: 240, count: 1000, want: { first: 1000, end: 1000 } },
      { name: 'empty list', from: 0, height: 240, count: 0, want: { first: 0, end: 0 } },
    ];
    for (const c of cases) expect(rowWindow(c.from, c.height, 24, c.count, 12), c.name).toEqual(c.want);
  });
});

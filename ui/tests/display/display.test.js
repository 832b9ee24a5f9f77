import { describe, expect, it } from 'vitest';
import { ageClass, relativeAge } from '@/display/age.js';
import { dateTimeText } from '@/display/dateTimeText.js';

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

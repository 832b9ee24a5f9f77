import { describe, expect, it } from 'vitest';
import { appendEntry, progressEntries, setProgressLine } from '@/statusLog/entries.js';
import { clockTime, dayHeading, entryTone, fetchSummaryText } from '@/statusLog/entryTexts.js';

describe('appendEntry', () => {
  it('adds an entry with a new id and keeps the newest cap', () => {
    let list = [];
    for (const text of ['a', 'b', 'c']) list = appendEntry(list, 'success', 'note', text, { cap: 2, time: 5 });
    expect(list.map((e) => e.text)).toEqual(['b', 'c']);
    expect(list[1].id).toBeGreaterThan(list[0].id);
    expect(list[1]).toEqual({ id: list[1].id, time: 5, kind: 'success', source: 'note', text: 'c', commands: [] });
    expect(appendEntry([], 'info', 'note', 'x', { agent: true })[0].agent).toBe(true);
  });
});

describe('setProgressLine', () => {
  it('replaces the last progress line in place, or adds one, or removes them all', () => {
    let list = appendEntry([], 'success', 'note', 'done');
    list = setProgressLine(list, 'Fetching…', 1);
    const progressId = list[1].id;
    list = setProgressLine(list, 'Receiving objects…', 2);
    expect(list.map((e) => [e.kind, e.text])).toEqual([
      ['success', 'done'],
      ['progress', 'Receiving objects…'],
    ]);
    expect(list[1]).toMatchObject({ id: progressId, time: 2, source: 'progress' });
    list = appendEntry(list, 'info', 'note', 'between');
    list = setProgressLine(list, 'again', 3);
    expect(list.map((e) => e.text)).toEqual(['done', 'between', 'again']);
    expect(setProgressLine(list, null).map((e) => e.text)).toEqual(['done', 'between']);
  });
});

describe('progressEntries', () => {
  it('keeps one stable negative id per repository', () => {
    const first = progressEntries([{ repoId: 'r1', repo: 'api', text: 'Fetching…', agent: false }], 1);
    const second = progressEntries(
      [
        { repoId: 'r2', repo: 'web', text: 'Pushing…', agent: true },
        { repoId: 'r1', repo: 'api', text: 'Resolving…', agent: false },
      ],
      2,
    );
    expect(second[1].id).toBe(first[0].id);
    expect(first[0].id).toBeLessThan(0);
    expect(second[0].id).toBe(first[0].id - 1);
    expect(second[0]).toMatchObject({ kind: 'progress', source: 'progress', text: 'Pushing…', repo: 'web', agent: true });
  });
});

describe('entryTone', () => {
  it.each([
    ['Already up to date', 'info'],
    ['Nothing to commit', 'info'],
    ['No changes to stash', 'info'],
    ['Nobody pushed', 'success'],
    ['Nothingness', 'success'],
    ['Committed x on main', 'success'],
  ])('%j is %j', (message, tone) => {
    expect(entryTone(message)).toBe(tone);
  });
});

describe('fetchSummaryText', () => {
  it.each([
    [null, 'Fetched.'],
    [{ newCommits: 1, updatedRefs: ['main'], newRefs: [], deletedRefs: [] }, 'Fetched — 1 new commit · moved: main'],
    [
      { newCommits: 3, updatedRefs: [], newRefs: ['feat', 'v2'], deletedRefs: ['old'] },
      'Fetched — 3 new commits · new: feat, v2 · gone: old',
    ],
    [{ newCommits: 0, updatedRefs: [], newRefs: [], deletedRefs: [] }, 'Fetched — already up to date.'],
  ])('%j reads %j', (summary, text) => {
    expect(fetchSummaryText(summary)).toBe(text);
  });
});

describe('times and day headings', () => {
  const now = new Date(2024, 4, 15, 12, 0, 0).getTime();
  const yesterday = new Date(2024, 4, 14, 9, 30, 0).getTime();

  it('writes the clock time with two digits each', () => {
    expect(clockTime(new Date(2024, 0, 1, 7, 5, 3).getTime())).toBe('07:05:03');
  });

  it('heads the first entry of yesterday and not the next one of the same day', () => {
    expect(dayHeading(yesterday, undefined, now)).toBe('Yesterday');
    expect(dayHeading(yesterday + 60_000, yesterday, now)).toBeNull();
    expect(dayHeading(now - 1000, yesterday, now)).toBe('Today');
    expect(dayHeading(now - 1000, undefined, now)).toBeNull();
  });

  it('writes an older day with its weekday, day and month', () => {
    const older = new Date(2024, 4, 1, 10, 0, 0).getTime();
    expect(dayHeading(older, undefined, now, 'en-GB')).toBe('Wednesday 1 May');
  });
});

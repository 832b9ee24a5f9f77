import { beforeEach, describe, expect, it } from 'vitest';
import {
  readBranchScope,
  readCollapsedNodes,
  readDetailSplit,
  readFilesViewPlain,
  readGraphColumns,
  readHelpWidth,
  readLibraryScope,
  readPanelWidths,
  readStatusLog,
  readTourChecked,
  readWipSplit,
} from '@/preferences/preferences.js';
import { readMergeView } from '@/preferences/mergeViewPreference.js';
import { readAppearance } from '@/preferences/appearance.js';
import { storageKey, writeJson, writeText } from '@/preferences/storage.js';
import { installFakeStorage } from '../support/fakeBridge.js';

let storage;
const store = (name, text) => storage.map.set(storageKey(name), text);

beforeEach(() => {
  storage = installFakeStorage();
});

describe('preference keys', () => {
  it('prefix every name with the product slug', () => {
    expect(storageKey('appearance')).toBe('morvik:appearance');
  });
});

describe('numbers and fractions', () => {
  it.each([
    ['300', 300],
    ['1000', 380],
    ['200', 380],
    ['wide', 380],
    [null, 380],
  ])('help-width %j reads %j', (text, width) => {
    if (text !== null) store('help-width', text);
    expect(readHelpWidth()).toBe(width);
  });

  it('reads split fractions within 0.15 to 0.85, else their defaults', () => {
    store('detail-split', '0.7');
    store('wip-split', '0.9');
    expect(readDetailSplit()).toBe(0.7);
    expect(readWipSplit()).toBe(0.4);
  });
});

describe('records', () => {
  it('reads a status-log record with bad fields as its defaults', () => {
    store('status-log', JSON.stringify({ expanded: 'yes', height: 40, tab: 'repo' }));
    expect(readStatusLog()).toEqual({ expanded: false, height: 180, tab: 'repo' });
    store('status-log', JSON.stringify({ expanded: true, height: 250, tab: 'all' }));
    expect(readStatusLog()).toEqual({ expanded: true, height: 250, tab: 'all' });
    store('status-log', '{not json');
    expect(readStatusLog()).toEqual({ expanded: false, height: 180, tab: 'repo' });
  });

  it('keeps a known library scope whole and drops an unknown kind', () => {
    store('library-scope', JSON.stringify({ kind: 'profile', id: 'gone' }));
    expect(readLibraryScope()).toEqual({ kind: 'profile', id: 'gone' });
    store('library-scope', JSON.stringify({ kind: 'everything' }));
    expect(readLibraryScope()).toEqual({ kind: 'all' });
  });

  it('lays stored graph columns over the defaults without checks', () => {
    store('graph-columns', JSON.stringify({ refs: 90, graph: 60 }));
    expect(readGraphColumns()).toEqual({ refs: 90, graph: 60, author: 128, date: 124, sha: 64 });
  });

  it('takes panel widths as stored only when both are set', () => {
    store('panel-widths', JSON.stringify({ refs: 900, detail: 300 }));
    expect(readPanelWidths()).toEqual({ refs: 900, detail: 300 });
    store('panel-widths', JSON.stringify({ refs: 0, detail: 300 }));
    expect(readPanelWidths()).toEqual({ refs: 280, detail: 400 });
  });

  it('reads lists: tour ticks keep their texts, collapsed nodes any list as a set', () => {
    store('tour-checked', JSON.stringify(['a/Try it#0.1', 3]));
    expect(readTourChecked()).toEqual(['a/Try it#0.1']);
    store('collapsed-nodes', JSON.stringify([1, 'p1']));
    expect(readCollapsedNodes()).toEqual(new Set([1, 'p1']));
    store('collapsed-nodes', '{}');
    expect(readCollapsedNodes()).toEqual(new Set());
  });
});

describe('words', () => {
  it('take only the one stored word that changes the default', () => {
    store('files-view', 'plain');
    store('branch-scope', 'mine');
    expect(readFilesViewPlain()).toBe(true);
    expect(readBranchScope()).toBe('mine');
    store('files-view', 'Plain');
    store('branch-scope', 'theirs');
    expect(readFilesViewPlain()).toBe(false);
    expect(readBranchScope()).toBe('all');
  });
});

describe('appearance', () => {
  it.each([
    [{ theme: 'sepia', scale: '110', accent: '#A1B2C3' }, { theme: 'dark', scale: 100, accent: '#a1b2c3' }],
    [{ theme: 'system', scale: 125, accent: 'mauve' }, { theme: 'system', scale: 125, accent: 'mauve' }],
    [{ scale: 95, accent: '#12345' }, { theme: 'dark', scale: 100, accent: 'blue' }],
    ['light', { theme: 'dark', scale: 100, accent: 'blue' }],
  ])('reads %j as %j', (value, expected) => {
    store('appearance', JSON.stringify(value));
    expect(readAppearance()).toEqual(expected);
  });
});

describe('merge view', () => {
  it('drops a sizes entry that does not add up and keeps the rest of the record', () => {
    store(
      'merge-view',
      JSON.stringify({
        preset: 'grid',
        showBase: true,
        linkedScroll: 'no',
        sizes: {
          'grid:base': { cols: [0.5, 0.48], rows: [1] },
          'classic:nobase': { cols: [0.3, 0.7], rows: [0.5, 0.5] },
          'classic:both': { cols: [1], rows: [1] },
          'sided:base': { cols: [0.05, 0.95], rows: [1] },
        },
      }),
    );
    expect(readMergeView()).toEqual({
      preset: 'grid',
      showBase: true,
      linkedScroll: true,
      sizes: { 'classic:nobase': { cols: [0.3, 0.7], rows: [0.5, 0.5] } },
    });
  });
});

describe('failing storage', () => {
  it('reads defaults and ignores write failures', () => {
    store('help-width', '500');
    storage.failReads = true;
    storage.failWrites = true;
    expect(readHelpWidth()).toBe(380);
    expect(readAppearance()).toEqual({ theme: 'dark', scale: 100, accent: 'blue' });
    expect(() => writeText('help-width', 600)).not.toThrow();
    expect(() => writeJson('status-log', { expanded: true })).not.toThrow();
  });
});

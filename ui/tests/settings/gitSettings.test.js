import { describe, expect, it } from 'vitest';
import {
  compactLayer,
  inheritedLines,
  inheritedRaw,
  inheritedValueText,
  ownConfigFindings,
  ownConfigSummary,
  parseRawText,
} from '@/settings/gitSettingsLayer.js';
import { gitSettingRows, rowById, rowsFor } from '@/settings/gitSettingsTable.js';
import { settingsLayersAbove } from '@/stores/libraryInheritance.js';

const library = {
  git: { lists: { ignore: { mode: 'add', entries: ['*.log'] } }, values: { autocrlf: 'true' } },
  profiles: [{ id: 'p', name: 'Work', git: { lists: { ignore: { mode: 'replace', entries: ['build/'] } } } }],
  projects: [],
  repos: [{ id: 'r', profileId: 'p', projectId: null, name: 'api', git: {} }],
};

describe('git settings inheritance', () => {
  it('has thirteen rows, the trusted folders at the program level only', () => {
    expect(gitSettingRows).toHaveLength(13);
    expect(rowsFor('morvik')).toHaveLength(13);
    expect(rowsFor('repo').map((r) => r.id)).not.toContain('trusted_folders');
  });

  it('takes the nearest value and gathers lines, a replace dropping what came above', () => {
    const levels = settingsLayersAbove(library, 'repo', 'r', null, 'Linux');
    expect(inheritedLines(levels, rowById('ignore'))).toEqual([{ entry: 'build/', from: 'the profile Work' }]);
    expect(inheritedValueText(levels, rowById('autocrlf'))).toBe('CRLF in files, LF in commits (true), from Morvik');
    expect(inheritedValueText(levels, rowById('fetch_prune'))).toBe('not set (keep them)');
  });

  it('gives Windows its line-ending default and nothing elsewhere', () => {
    const empty = { git: {}, profiles: library.profiles.map((p) => ({ ...p, git: {} })), projects: [], repos: library.repos };
    const windows = settingsLayersAbove(empty, 'repo', 'r', null, 'Mozilla/5.0 (Windows NT 10.0)');
    expect(inheritedValueText(windows, rowById('autocrlf'))).toBe('CRLF in files, LF in commits (true), from Morvik’s default');
    const linux = settingsLayersAbove(empty, 'repo', 'r', null, 'X11; Linux');
    expect(inheritedValueText(linux, rowById('autocrlf'))).toBe('not set (never convert)');
  });

  it('replaces an inherited raw key compared as git compares keys', () => {
    const levels = [
      { name: 'A', settings: { raw: { 'Pull.Rebase': 'true', 'url.X.k': '1' } } },
      { name: 'B', settings: { raw: { 'pull.rebase': 'false', 'url.x.k': '2' } } },
    ];
    expect(inheritedRaw(levels)).toEqual([
      { key: 'url.X.k', value: '1', from: 'A' },
      { key: 'pull.rebase', value: 'false', from: 'B' },
      { key: 'url.x.k', value: '2', from: 'B' },
    ]);
  });

  it('compacts away empty maps', () => {
    expect(compactLayer({ values: {}, lists: { ignore: { mode: 'add', entries: [] } }, raw: {} })).toEqual({
      lists: { ignore: { mode: 'add', entries: [] } },
    });
  });
});

describe('raw lines', () => {
  it('reads key = value lines, keeps bad ones with empty values and names the first', () => {
    expect(parseRawText('a.b = 1\n# note\n=x\nc.d\n\n e.f=  two words ')).toEqual({
      raw: { 'a.b': '1', '=x': '', 'c.d': '', 'e.f': 'two words' },
      error: 'Line 3: write it as key = value',
    });
    expect(parseRawText('').error).toBeNull();
  });
});

describe('the repository’s own configuration', () => {
  const levels = [{ name: 'Morvik', settings: { values: { filemode: 'true', autocrlf: 'true', safecrlf: 'true' } } }];
  it('tells which side wins and what reads other files', () => {
    const findings = ownConfigFindings(
      [
        { key: 'core.filemode', value: 'false', included: false },
        { key: 'core.autocrlf', value: 'input', included: true },
        { key: 'core.safecrlf', value: 'TRUE', included: false },
        { key: 'includeIf.gitdir:~/w/.path', value: 'x', included: false },
        { key: 'user.name', value: 'n', included: false },
      ],
      levels,
    );
    expect(findings.map((f) => f.kind)).toEqual(['over', 'wins', 'reads']);
    expect(ownConfigSummary(findings)).toBe('Its own .git/config reads another file and outranks 1 setting.');
    expect(ownConfigSummary([])).toBeNull();
  });
});

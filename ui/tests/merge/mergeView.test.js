import { describe, expect, test } from 'vitest';
import { dragFractions, layoutFractions, nextPreset, splitters } from '@/merge/mergeLayouts.js';
import { addRequest, defaultFolder, entrySize, preselected } from '@/repo/worktreeForm.js';

describe('merge layouts', () => {
  test('Alt+L order wraps from Stacked to Classic', () => {
    expect(['classic', 'grid', 'sided', 'stacked'].map(nextPreset)).toEqual(['grid', 'sided', 'stacked', 'classic']);
  });

  test('a drag far past a pane leaves it 0.08 and gives the rest to its neighbour', () => {
    const next = dragFractions([0.5, 0.5], 1, -3);
    expect(next[0]).toBeCloseTo(0.08);
    expect(next[1]).toBeCloseTo(0.92);
  });

  test('stored sizes apply only when their counts match the layout', () => {
    const sizes = { 'classic:nobase': { cols: [0.3, 0.7], rows: [0.4, 0.6] }, 'sided:base': { cols: [0.5, 0.5], rows: [1] } };
    expect(layoutFractions('classic:nobase', sizes)).toEqual({ cols: [0.3, 0.7], rows: [0.4, 0.6] });
    expect(layoutFractions('sided:base', sizes).cols).toEqual([0.25, 0.25, 0.25, 0.25]);
  });

  test('splitters span only where the panes on their two sides differ', () => {
    expect(splitters('classic:base')).toEqual([
      { axis: 'cols', index: 1, from: 0, to: 0 },
      { axis: 'cols', index: 2, from: 0, to: 0 },
      { axis: 'rows', index: 1, from: 0, to: 2 },
    ]);
    expect(splitters('grid:base')).toEqual([
      { axis: 'cols', index: 1, from: 0, to: 1 },
      { axis: 'rows', index: 1, from: 0, to: 1 },
    ]);
  });
});

describe('worktree form', () => {
  test.each([
    ['/home/ada/app/', 'feature/login', '/home/ada/app/.worktrees/feature-login'],
    ['C:\\code\\app', '', 'C:\\code\\app\\.worktrees\\<branch>'],
  ])('default folder of %s and %j', (main, branch, folder) => expect(defaultFolder(main, branch)).toBe(folder));

  test('sizes and the .env files preselected', () => {
    expect(entrySize({ isDir: false, size: 1536 })).toBe('2 KB');
    expect(entrySize({ isDir: false, size: 1023 })).toBe('1023 B');
    expect(entrySize({ isDir: true, size: null })).toBe('folder');
    const entries = [{ path: '.env', isDir: false }, { path: '.env.local', isDir: false }, { path: 'build', isDir: true }, { path: '.envrc-dir', isDir: true }];
    expect(preselected(entries)).toEqual(['.env', '.env.local']);
  });

  test('a blank custom folder sends null and leaves .gitignore alone', () => {
    expect(addRequest({ mode: 'new', branch: 'x', at: null, folder: '  ', ignore: true, copy: [] })).toEqual({ branch: 'x', create_at: 'HEAD', folder: null, ignore_in_main: false, copy: [] });
    expect(addRequest({ mode: 'existing', branch: 'x', at: null, folder: null, ignore: true, copy: ['.env'] })).toEqual({
      branch: 'x',
      create_at: null,
      folder: null,
      ignore_in_main: true,
      copy: ['.env'],
    });
  });
});

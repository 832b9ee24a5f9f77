import { describe, expect, it } from 'vitest';
import { buildFileTree } from '@/repo/fileTree.js';
import { holdsSelected, renameLabel } from '@/repo/fileRows.js';
import { storedFraction } from '@/repo/useSplit.js';
import { installFakeStorage } from '../support/fakeBridge.js';

const summary = (rows) => rows.map((r) => `${'  '.repeat(r.depth)}${r.kind === 'folder' ? `${r.label}/ ${r.count}` : r.label}`);

describe('buildFileTree', () => {
  const paths = ['src/a.c', 'src/lib/b.c', 'README'];

  it('puts folders first in name order, each with the count of files below it', () => {
    const rows = buildFileTree(paths, { keyPrefix: 'files', split: '/' });
    expect(summary(rows)).toEqual(['src/ 2', '  lib/ 1', '    b.c', '  a.c', 'README']);
    expect(rows[0]).toMatchObject({ key: 'files/src', leaves: ['src/a.c', 'src/lib/b.c'] });
    expect(rows[2].key).toBe('files/src/lib:src/lib/b.c');
  });

  it('hides a closed folder, which then holds the selected file', () => {
    const rows = buildFileTree(paths, { keyPrefix: 'files', split: '/', isOpen: (key) => key !== 'files/src' });
    expect(summary(rows)).toEqual(['src/ 2', 'README']);
    expect(holdsSelected(rows[0], 'src/a.c')).toBe(true);
    expect(holdsSelected(rows[0], 'README')).toBe(false);
  });

  it('lists full paths in the given order without a tree; a filter keeps matches and opens every folder', () => {
    expect(summary(buildFileTree(paths, { tree: false, keyPrefix: 'x' }))).toEqual(paths);
    const filtered = buildFileTree(paths, { keyPrefix: 'x', filter: ' LIB ', isOpen: () => false });
    expect(summary(filtered)).toEqual(['src/ 1', '  lib/ 1', '    b.c']);
  });

  it('splits reference names at "/", "\\", "|" and ":" by default', () => {
    expect(summary(buildFileTree(['feature/login', 'fix:a', 'main']))).toEqual(['feature/ 1', '  login', 'fix/ 1', '  a', 'main']);
  });

  it('labels a rename in the list layout by both paths', () => {
    expect(renameLabel({ path: 'new/x.txt', oldPath: 'old/x.txt' })).toBe('old/x.txt → new/x.txt');
  });
});

describe('stored divider fraction', () => {
  it('uses a stored value within 0.15..0.85 and the default otherwise', () => {
    const cases = [
      [undefined, 0.5],
      ['0.3', 0.3],
      ['0.9', 0.5],
      ['0.1', 0.5],
      ['wide', 0.5],
    ];
    for (const [stored, expected] of cases) {
      installFakeStorage(stored === undefined ? {} : { 'morvik:detail-split': stored });
      expect(storedFraction('detail-split', 0.5)).toBe(expected);
    }
  });
});

describe('useSplit', () => {
  function fakeHandle() {
    const handlers = {};
    return {
      handlers,
      addEventListener: (name, fn) => (handlers[name] = fn),
      removeEventListener: (name) => delete handlers[name],
    };
  }

  it('follows the pointer within the box measured at the press, clamped, and stores on release', async () => {
    const storage = installFakeStorage();
    const { useSplit } = await import('@/repo/useSplit.js');
    const split = useSplit('wip-split', 0.4);
    split.box.value = { getBoundingClientRect: () => ({ top: 100, height: 200 }) };
    const handle = fakeHandle();
    split.start({ currentTarget: handle, pointerId: 1, preventDefault() {} });
    handle.handlers.pointermove({ clientY: 180 });
    expect(split.fraction.value).toBeCloseTo(0.4);
    handle.handlers.pointermove({ clientY: 0 });
    expect(split.fraction.value).toBe(0.15);
    handle.handlers.pointerup();
    expect(storage.map.get('morvik:wip-split')).toBe('0.15');
    expect(handle.handlers).toEqual({});
    split.reset();
    expect([split.fraction.value, storage.map.get('morvik:wip-split')]).toEqual([0.4, '0.4']);
  });

  it('does nothing for a box without height', async () => {
    installFakeStorage();
    const { useSplit } = await import('@/repo/useSplit.js');
    const split = useSplit('detail-split', 0.5);
    split.box.value = { getBoundingClientRect: () => ({ top: 0, height: 0 }) };
    const handle = fakeHandle();
    split.start({ currentTarget: handle, pointerId: 1, preventDefault() {} });
    expect(handle.handlers).toEqual({});
  });
});

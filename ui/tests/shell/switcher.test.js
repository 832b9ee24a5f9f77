import { describe, expect, it } from 'vitest';
import { filterSwitcherRows, switcherRows } from '@/shell/switcherRows.js';
import { shellKeyAction } from '@/shell/shellKeys.js';

const library = {
  profiles: [{ id: 'p1', name: 'Work', color: '#89b4fa' }],
  projects: [{ id: 'j1', profileId: 'p1', name: 'Api' }],
  repos: [
    { id: 'r1', profileId: 'p1', projectId: 'j1', name: 'api-server', path: '/src/main/api-server' },
    { id: 'r2', profileId: 'p1', projectId: null, name: 'api-docs', path: '/src/docs' },
    { id: 'r3', profileId: 'gone', projectId: null, name: 'lost', path: '/lost' },
  ],
  git: {},
};

describe('quick switcher rows', () => {
  it('names each repository by its trail with the profile colour, the border colour when the profile is missing', () => {
    expect(switcherRows(library)).toEqual([
      { id: 'r1', trail: 'Work › Api › api-server', path: '/src/main/api-server', color: '#89b4fa' },
      { id: 'r2', trail: 'Work › api-docs', path: '/src/docs', color: '#89b4fa' },
      { id: 'r3', trail: 'lost', path: '/lost', color: null },
    ]);
  });

  it.each([
    ['', ['r1', 'r2', 'r3']],
    ['api main', ['r1']],
    ['  API  ', ['r1', 'r2']],
    ['work docs', ['r2']],
    ['nothing', []],
  ])('filters by every word of %j in the trail and path', (query, ids) => {
    expect(filterSwitcherRows(switcherRows(library), query).map((r) => r.id)).toEqual(ids);
  });
});

describe('window-wide keys', () => {
  it.each([
    [{ key: 'F1' }, 'help'],
    [{ key: 'p', ctrlKey: true }, 'switcher'],
    [{ key: 'P', ctrlKey: true, shiftKey: true }, 'switcher'],
    [{ key: 'p', metaKey: true }, 'switcher'],
    [{ key: 'p' }, null],
    [{ key: 'p', ctrlKey: true, altKey: true }, null],
  ])('%j does %j', (event, action) => {
    expect(shellKeyAction(event)).toBe(action);
  });
});

import { describe, expect, it } from 'vitest';
import { repoAuth, repoIdentity, repoMergeCommit, repoPlace, settingsLayersAbove } from '@/stores/libraryInheritance.js';
import { libraryTree } from '@/stores/libraryTree.js';

const profile = {
  id: 'p1',
  name: 'Work',
  sshKeyPath: '/keys/work',
  useAgent: false,
  authorName: 'Ann',
  authorEmail: 'ann@work',
  alwaysMergeCommit: true,
  git: { 'pull.rebase': 'false' },
};
const project = { id: 'j1', profileId: 'p1', name: 'Api', sshKeyPath: null, useAgent: true, alwaysMergeCommit: null, git: { a: '1' } };
const repo = (fields) => ({ id: 'r', profileId: 'p1', projectId: null, sshKeyPath: null, useAgent: null, alwaysMergeCommit: null, ...fields });
const library = { profiles: [profile], projects: [project], repos: [], git: { core: 'x' } };

describe('repoAuth', () => {
  it.each([
    ['a repository that sets the agent flag to false', repo({ useAgent: false, projectId: 'j1' }), { sshKeyPath: null, useAgent: false, level: 'repo' }],
    ['a repository in a project that sets the agent', repo({ projectId: 'j1' }), { sshKeyPath: null, useAgent: true, level: 'project' }],
    ['a repository directly under its profile', repo({}), { sshKeyPath: '/keys/work', useAgent: false, level: 'profile' }],
    ['a repository whose profile is missing', repo({ profileId: 'gone' }), { sshKeyPath: null, useAgent: false, level: 'profile' }],
  ])('takes %s', (_, r, expected) => {
    expect(repoAuth(library, r)).toEqual(expected);
  });
});

describe('repoMergeCommit and repoIdentity', () => {
  it('inherits the merge-commit choice from the nearest level that sets it', () => {
    expect(repoMergeCommit(library, repo({ alwaysMergeCommit: false }))).toEqual({ value: false, level: 'repo' });
    expect(repoMergeCommit(library, repo({ projectId: 'j1' }))).toEqual({ value: true, level: 'profile' });
    expect(repoMergeCommit(library, repo({ profileId: 'gone' }))).toEqual({ value: false, level: 'profile' });
  });

  it('takes the identity from the profile only, when both parts are set', () => {
    expect(repoIdentity(library, repo({}))).toEqual({ name: 'Ann', email: 'ann@work' });
    const noEmail = { ...library, profiles: [{ ...profile, authorEmail: '' }] };
    expect(repoIdentity(noEmail, repo({}))).toBeNull();
  });

  it('names the place of a repository', () => {
    expect(repoPlace(library, repo({ projectId: 'j1' }))).toEqual({ profile, project: 'Api' });
  });
});

describe('settingsLayersAbove', () => {
  const withRepos = { ...library, repos: [repo({ id: 'r1', projectId: 'j1' }), repo({ id: 'r2' })] };
  const names = (layers) => layers.map((l) => l.name);

  it('lists the layers farthest first, without the edited scope itself', () => {
    expect(names(settingsLayersAbove(withRepos, 'morvik', null, null, 'X11; Linux'))).toEqual(['Morvik’s default']);
    expect(names(settingsLayersAbove(withRepos, 'profile', 'p1', null, ''))).toEqual(['Morvik’s default', 'Morvik']);
    expect(names(settingsLayersAbove(withRepos, 'project', 'j1', null, ''))).toEqual([
      'Morvik’s default',
      'Morvik',
      'the profile Work',
    ]);
    expect(names(settingsLayersAbove(withRepos, 'repo', 'r1', null, ''))).toEqual([
      'Morvik’s default',
      'Morvik',
      'the profile Work',
      'the project Api',
    ]);
    expect(names(settingsLayersAbove(withRepos, 'repo', 'r2', null, ''))).toEqual(['Morvik’s default', 'Morvik', 'the profile Work']);
  });

  it('falls back to the given profile for a scope not stored yet, and sets autocrlf on Windows only', () => {
    const layers = settingsLayersAbove(withRepos, 'repo', 'new', 'p1', 'Mozilla/5.0 (Windows NT 10.0)');
    expect(layers[0].settings).toEqual({ values: { autocrlf: 'true' } });
    expect(layers[1].settings).toEqual({ core: 'x' });
    expect(layers[2]).toEqual({ name: 'the profile Work', settings: profile.git });
    expect(settingsLayersAbove(withRepos, 'project', 'new', 'gone', '')).toHaveLength(2);
  });
});

describe('libraryTree', () => {
  it('groups repositories under their profile and project in library order', () => {
    const r1 = repo({ id: 'r1', projectId: 'j1' });
    const r2 = repo({ id: 'r2' });
    const tree = libraryTree({ ...library, repos: [r1, r2] });
    expect(tree).toEqual([{ profile, projects: [{ project, repos: [r1] }], repos: [r2] }]);
  });
});

// What the Library screen shows: the scope, the attention reasons, the search and the tree they
// leave, and the main area's title.
import { countPhrase } from './countPhrase.js';

// A stored profile or project scope whose node is gone counts as "all".
export function effectiveScope(scope, library) {
  if (scope.kind === 'profile' && !library.profiles.some((p) => p.id === scope.id)) return { kind: 'all' };
  if (scope.kind === 'project' && !library.projects.some((p) => p.id === scope.id)) return { kind: 'all' };
  return scope;
}

export function attentionReasons(state) {
  const reasons = [];
  if (state.statusError != null) reasons.push(`unreadable: ${state.statusError}`);
  if (state.lastFetch?.error != null) reasons.push(`last fetch failed: ${state.lastFetch.error}`);
  const s = state.status;
  if (!s) return reasons;
  if (s.changedFiles) reasons.push(countPhrase(s.changedFiles, 'uncommitted change', 'uncommitted changes'));
  if (s.ahead) reasons.push(`${countPhrase(s.ahead, 'commit', 'commits')} to push`);
  if (s.behind) reasons.push(`${countPhrase(s.behind, 'commit', 'commits')} to pull`);
  if (s.unpushedBranches) {
    reasons.push(`${countPhrase(s.unpushedBranches, 'branch', 'branches')} with unpushed commits`);
  }
  if (s.submodulesOut) reasons.push(`${countPhrase(s.submodulesOut, 'submodule', 'submodules')} out of sync`);
  return reasons;
}

export function matchesSearch(repo, state, search) {
  const text = search.trim().toLowerCase();
  if (text === '') return true;
  const branch = state.status?.currentBranch ?? '';
  return [repo.name, repo.path, branch].some((field) => field.toLowerCase().includes(text));
}

// The tree as shown: `tree` from the library store, `stateOf` the jobs store's.
export function shownTree(tree, scope, search, stateOf) {
  const filtering = scope.kind === 'attention' || search.trim() !== '';
  const shows = (repo) => {
    const state = stateOf(repo.id);
    return matchesSearch(repo, state, search) && (scope.kind !== 'attention' || attentionReasons(state).length > 0);
  };
  const nodes = [];
  for (const node of tree) {
    if (scope.kind === 'profile' && scope.id !== node.profile.id) continue;
    if (scope.kind === 'project' && !node.projects.some((p) => p.project.id === scope.id)) continue;
    const projects = node.projects
      .filter((p) => scope.kind !== 'project' || p.project.id === scope.id)
      .map((p) => ({ project: p.project, repos: p.repos.filter(shows) }))
      .filter((p) => !filtering || p.repos.length > 0);
    const repos = scope.kind === 'project' ? [] : node.repos.filter(shows);
    if (filtering && projects.length === 0 && repos.length === 0) continue;
    nodes.push({ profile: node.profile, projects, repos });
  }
  return nodes;
}

// Every repository of a tree, in order: each profile's projects' repositories, then its loose ones.
export function treeRepos(tree) {
  return tree.flatMap((node) => [...node.projects.flatMap((p) => p.repos), ...node.repos]);
}

export function scopeTitle(scope, library) {
  if (scope.kind === 'attention') return 'Needs attention';
  if (scope.kind === 'profile') {
    return library.profiles.find((p) => p.id === scope.id)?.name || 'Profile';
  }
  if (scope.kind === 'project') {
    const project = library.projects.find((p) => p.id === scope.id);
    const profile = library.profiles.find((p) => p.id === project?.profileId);
    return `${profile?.name ?? ''} › ${project?.name ?? ''}`;
  }
  return 'All repositories';
}

export function emptyText(scope, search) {
  if (search.trim() !== '') return `Nothing matches “${search}”.`;
  if (scope.kind === 'attention') return 'Nothing needs attention.';
  return 'No repositories here yet.';
}

export function footerText(info, error) {
  if (error != null) return `Backend unreachable: ${error}`;
  if (info?.debugBuild) return `${info.identifier} · data in ${info.dataDir}`;
  return null;
}

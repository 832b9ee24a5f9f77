// The status badges and the activity cell of a repository row, or of a profile or project header
// over the repositories it shows.
import { ageClass, relativeAge } from '@/display/age.js';
import { dateTimeText } from '@/display/dateTimeText.js';
import { countPhrase } from './countPhrase.js';

function sums(repos, stateOf) {
  const s = { changed: 0, withChanges: 0, ahead: 0, behind: 0, unpushed: 0, submodules: 0, newest: null, errors: [] };
  for (const repo of repos) {
    const state = stateOf(repo.id);
    if (state.statusError != null) s.errors.push(`${repo.name}: ${state.statusError}`);
    const status = state.status;
    if (!status) continue;
    s.changed += status.changedFiles;
    if (status.changedFiles) s.withChanges += 1;
    s.ahead += status.ahead;
    s.behind += status.behind;
    s.unpushed += status.unpushedBranches;
    s.submodules += status.submodulesOut ?? 0;
    if (status.lastActivity != null && (s.newest == null || status.lastActivity > s.newest)) {
      s.newest = status.lastActivity;
    }
  }
  return s;
}

function fetchSums(repos, stateOf) {
  const f = { fetching: 0, progress: null, fetched: 0, failures: [], newCommits: 0, moved: [] };
  for (const repo of repos) {
    const state = stateOf(repo.id);
    if (state.fetching) {
      f.fetching += 1;
      f.progress = state.progress;
    }
    const last = state.lastFetch;
    if (!last || last.skipped) continue;
    f.fetched += 1;
    if (last.error != null) f.failures.push(`${repo.name}: ${last.error}`);
    f.newCommits += last.summary?.newCommits ?? 0;
    for (const ref of last.summary?.newRefs ?? []) f.moved.push(`new ${ref}`);
    for (const ref of last.summary?.updatedRefs ?? []) f.moved.push(`moved ${ref}`);
  }
  return f;
}

function fetchBadge(f, single) {
  if (f.fetching) {
    const text = single ? ' fetching…' : ` fetching ${f.fetching}…`;
    return { key: 'fetching', text, tone: 'quiet', title: f.progress ?? '' };
  }
  if (!f.fetched) return null;
  let text;
  if (single && f.failures.length) text = 'fetch failed';
  else {
    if (f.newCommits) text = `+${countPhrase(f.newCommits, 'new commit', 'new commits')}`;
    else if (f.moved.length) text = 'refs moved';
    else text = 'up to date';
    if (f.failures.length) text += ` · ${f.failures.length} failed`;
  }
  const tone = f.failures.length ? 'bad' : f.newCommits ? 'news' : 'quiet';
  return { key: 'fetch', text, tone, title: [...f.failures, ...f.moved].join('\n') };
}

// `badges` (key, text, tone, title, icon) and `activity` (text, tone, title) or null.
export function treeStatus(repos, stateOf, single, now = Date.now() / 1000) {
  const s = sums(repos, stateOf);
  const badges = [];
  const fetch = fetchBadge(fetchSums(repos, stateOf), single);
  if (fetch) badges.push(fetch);
  if (s.errors.length) {
    const text = single ? 'unreadable' : `${s.errors.length} unreadable`;
    badges.push({ key: 'unreadable', text, tone: 'error', title: s.errors.join('\n') });
  }
  const changes = single ? s.changed : s.withChanges;
  if (changes) {
    const title = single
      ? countPhrase(s.changed, 'uncommitted change', 'uncommitted changes')
      : `${countPhrase(s.withChanges, 'repository', 'repositories')} with uncommitted changes`;
    badges.push({ key: 'changes', icon: 'pencil', text: String(changes), tone: 'changes', title });
  }
  if (s.ahead) {
    const title = `${countPhrase(s.ahead, 'commit', 'commits')} to push on the checked-out branch`;
    badges.push({ key: 'ahead', icon: 'arrow-up', text: String(s.ahead), tone: 'ahead', title });
  }
  if (s.behind) {
    const title = `${countPhrase(s.behind, 'commit', 'commits')} to pull, as of the last fetch`;
    badges.push({ key: 'behind', icon: 'arrow-down', text: String(s.behind), tone: 'behind', title });
  }
  if (s.unpushed) {
    const title = `${countPhrase(s.unpushed, 'branch', 'branches')} with unpushed commits`;
    badges.push({ key: 'unpushed', icon: 'branch', text: String(s.unpushed), tone: 'quiet', title });
  }
  if (s.submodules) {
    const title = `${countPhrase(s.submodules, 'submodule', 'submodules')} out of sync: moved, changed inside or not set up`;
    badges.push({ key: 'submodules', icon: 'stack', text: String(s.submodules), tone: 'changes', title });
  }
  const activity =
    s.newest == null
      ? null
      : {
          text: relativeAge(s.newest, now),
          tone: ageClass(s.newest, now),
          title: `Newest commit on any branch: ${dateTimeText(s.newest)}`,
        };
  return { badges, activity };
}

// The key text of a profile: "SSH agent", its key path, or "no key set".
export function keyText(level) {
  if (!level) return 'no key set';
  if (level.useAgent) return 'SSH agent';
  return level.sshKeyPath || 'no key set';
}

// The chip of a project or repository with a key setting of its own, or null.
export function ownKeyChip(level) {
  if (level.sshKeyPath == null && level.useAgent == null) return null;
  if (level.useAgent) return { text: 'agent', title: 'Uses your SSH agent' };
  return { text: 'own key', title: `Uses ${level.sshKeyPath ?? 'no key'}` };
}

export function profileAvatarLetter(name) {
  const trimmed = (name ?? '').trim();
  return trimmed === '' ? '?' : [...trimmed][0].toUpperCase();
}

// The last component of a worktree path, split at "/" or "\".
export function worktreeName(path) {
  const parts = path.split(/[/\\]/).filter((part) => part !== '');
  return parts[parts.length - 1] ?? path;
}

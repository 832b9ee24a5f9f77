// Reading each stored preference with its checks: anything unexpected gives the default. The
// appearance and merge-view records have readers of their own.
import { readJson, readNumber, readText } from './storage.js';

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const inRange = (n, low, high) => Number.isFinite(n) && n >= low && n <= high;
const fraction = (name, fallback) => {
  const n = readNumber(name);
  return inRange(n, 0.15, 0.85) ? n : fallback;
};
const word = (name, expected) => readText(name) === expected;

export function readTourChecked() {
  const value = readJson('tour-checked');
  return Array.isArray(value) ? value.filter((item) => typeof item === 'string') : [];
}

export function readHelpWidth() {
  const n = readNumber('help-width');
  return inRange(n, 260, 720) ? n : 380;
}

export function readCollapsedNodes() {
  const value = readJson('collapsed-nodes');
  return new Set(Array.isArray(value) ? value : []);
}

export function readStatusLog() {
  const value = readJson('status-log');
  const r = isRecord(value) ? value : {};
  return {
    expanded: r.expanded === true,
    height: typeof r.height === 'number' && r.height >= 80 ? r.height : 180,
    tab: r.tab === 'agents' || r.tab === 'all' ? r.tab : 'repo',
  };
}

const libraryScopeKinds = ['all', 'attention', 'profile', 'project'];

export function readLibraryScope() {
  const value = readJson('library-scope');
  return isRecord(value) && libraryScopeKinds.includes(value.kind) ? value : { kind: 'all' };
}

export const readDetailSplit = () => fraction('detail-split', 0.5);
export const readWipSplit = () => fraction('wip-split', 0.4);
export const readCommitMessageOpen = () => word('commit-message', 'open');
export const readFilesViewPlain = () => word('files-view', 'plain');
export const readRefsViewPlain = () => word('refs-view', 'plain');
export const readBranchOptionsOpen = () => word('branch-options', 'open');

export function readBranchScope() {
  const text = readText('branch-scope');
  return text === 'mine' || text === 'remote' ? text : 'all';
}

// `graph` absent means: fitted to the lanes.
const graphColumnDefaults = { refs: 150, author: 128, date: 124, sha: 64 };

export function readGraphColumns() {
  const value = readJson('graph-columns');
  return { ...graphColumnDefaults, ...(isRecord(value) ? value : {}) };
}

export function readPanelWidths() {
  const value = readJson('panel-widths');
  if (isRecord(value) && value.refs && value.detail) return { refs: value.refs, detail: value.detail };
  return { refs: 280, detail: 400 };
}

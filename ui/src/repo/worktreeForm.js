// What the worktree dialog computes without a screen: the default folder it shows, entry sizes,
// the preselected ignored entries and the request it sends.
export function defaultFolder(mainPath, branch) {
  const sep = mainPath.includes('\\') ? '\\' : '/';
  const main = mainPath.replace(/[\\/]+$/, '');
  return [main, '.worktrees', (branch || '<branch>').replace(/[\\/]/g, '-')].join(sep);
}

export function entrySize(entry) {
  if (entry.isDir || entry.size == null) return 'folder';
  return entry.size < 1024 ? `${entry.size} B` : `${Math.round(entry.size / 1024)} KB`;
}

export const preselected = (entries) => entries.filter((e) => !e.isDir && e.path.split('/').pop().startsWith('.env')).map((e) => e.path);

export function addRequest({ mode, branch, at, folder, ignore, copy }) {
  const custom = folder == null ? null : folder.trim() || null;
  return {
    branch,
    create_at: mode === 'new' ? (at ?? 'HEAD') : null,
    folder: custom,
    ignore_in_main: folder == null && ignore,
    copy,
  };
}

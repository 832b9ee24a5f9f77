// The rows of a file or reference list: plain, or as a tree of folders made from the names' parts.

const defaultSplit = /[\\|/:]/;
const compareNames = (a, b) => a.localeCompare(b);

function newFolder(name) {
  return { name, folders: new Map(), leaves: [] };
}

function matching(paths, filter) {
  const needle = (filter ?? '').trim().toLowerCase();
  if (!needle) return paths;
  return paths.filter((path) => path.toLowerCase().includes(needle));
}

function grow(root, path, split) {
  const parts = path.split(split).filter((part) => part !== '');
  const label = parts.pop() ?? path;
  let folder = root;
  for (const part of parts) {
    if (!folder.folders.has(part)) folder.folders.set(part, newFolder(part));
    folder = folder.folders.get(part);
  }
  folder.leaves.push({ path, label });
}

// Its own leaves first, then its sub-folders' in the order they were made.
function leavesBelow(folder) {
  return [...folder.leaves.map((leaf) => leaf.path), ...[...folder.folders.values()].flatMap(leavesBelow)];
}

function emit(folder, key, depth, options, rows) {
  const names = [...folder.folders.keys()].sort(compareNames);
  for (const name of names) {
    const child = folder.folders.get(name);
    const childKey = `${key}/${name}`;
    const leaves = leavesBelow(child);
    const open = options.filtering || options.isOpen(childKey);
    rows.push({ kind: 'folder', key: childKey, label: name, depth, count: leaves.length, open, leaves });
    if (open) emit(child, childKey, depth + 1, options, rows);
  }
  for (const leaf of folder.leaves) {
    rows.push({ kind: 'leaf', key: `${key}:${leaf.path}`, label: leaf.label, depth, name: leaf.path });
  }
}

// `isOpen(key)` tells whether a folder shows its contents; a filter opens every folder.
export function buildFileTree(paths, { tree = true, filter = '', keyPrefix = '', isOpen = () => true, split } = {}) {
  const kept = matching(paths, filter);
  if (!tree) {
    return kept.map((path) => ({ kind: 'leaf', key: `${keyPrefix}:${path}`, label: path, depth: 0, name: path }));
  }
  const root = newFolder('');
  const pattern = split === undefined ? defaultSplit : split;
  for (const path of kept) grow(root, path, pattern);
  const rows = [];
  emit(root, keyPrefix, 0, { filtering: (filter ?? '').trim() !== '', isOpen }, rows);
  return rows;
}

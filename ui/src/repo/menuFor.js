// Which menu a right-click in the repository view opens, for each kind of item.
import { changesCount } from './repoLoader.js';
import {
  branchMenu,
  commitMenu,
  fileMenu,
  folderMenu,
  keptMenu,
  remoteBranchMenu,
  stashMenu,
  tagMenu,
  workingChangesMenu,
} from './repoMenus.js';

function chipMenu(chip, ctx, a) {
  if (chip.kind === 'tag') return tagMenu(chip.name, ctx, a);
  const row = chip.local ? ctx.rows.find((r) => r.name === chip.name && r.local) : null;
  return row ? branchMenu(row, ctx, a) : remoteBranchMenu(chip.refs[0], ctx, a);
}

// `lfsLock(path)`: the lock of a path when LFS locking applies, else the function is null.
export function menuFor(item, { context, actions, changes, repoPath, lfsLock }) {
  const clean = changesCount(changes) === 0;
  switch (item.kind) {
    case 'stash':
      return stashMenu(item.stash, clean, actions);
    case 'kept':
      return keptMenu(item.kept, clean, actions);
    case 'branch':
      return branchMenu(item.row, context, actions);
    case 'tag':
      return tagMenu(item.name, context, actions);
    case 'label':
      return chipMenu(item.chip, context, actions);
    case 'commit':
      return commitMenu(item.row, context, actions);
    case 'wip':
      return changes ? workingChangesMenu(changes, actions) : null;
    case 'folder':
      return folderMenu(item.folder, actions);
    case 'file': {
      const file = { path: item.file.path, status: item.file.status, staged: item.staged };
      if (lfsLock) file.lock = lfsLock(item.file.path);
      return fileMenu(file, repoPath, actions);
    }
    default:
      return null;
  }
}

// The rows of the Pull all dialog: which shown repositories can be pulled, and why not.
import { entryTone } from '@/statusLog/entryTexts.js';
import { countPhrase } from './countPhrase.js';

function pullNote(status) {
  const branch = status.currentBranch;
  let note;
  if (status.behind) note = `${branch}: ${status.behind} behind ${status.upstream}`;
  else if (status.ahead) note = `${branch}: ${status.ahead} ahead of ${status.upstream}`;
  else note = `${branch}: up to date with ${status.upstream} as last fetched`;
  if (status.changedFiles) {
    note += `; ${countPhrase(status.changedFiles, 'uncommitted file', 'uncommitted files')}, kept unless the pull would overwrite them`;
  }
  return note;
}

export function pullAllRow(repo, state) {
  const s = state.status;
  const row = (pickable, note) => ({ repo, branch: s?.currentBranch ?? null, pickable, note });
  if (state.fetching || state.checking || state.syncing) return row(false, 'busy: a fetch, push or pull is running');
  if (!s) return row(false, "couldn't be read");
  if (!s.currentBranch) return row(false, 'detached HEAD: no branch to pull');
  if (!s.upstream) return row(false, `${s.currentBranch} doesn't track anything`);
  if (s.ahead && s.behind) {
    return row(false, `diverged from ${s.upstream} (${s.ahead} here, ${s.behind} there): needs a merge`);
  }
  return row(true, pullNote(s));
}

// The result shown for a picked row once the pull has started: `text` and `tone`.
export function pullResult(state, startedAt, waiting) {
  const sync = state.lastSync;
  if (sync && sync.at >= startedAt) {
    if (sync.error != null) return { text: sync.error, tone: 'error' };
    return { text: sync.message ?? '', tone: entryTone(sync.message) };
  }
  if (waiting) return { text: 'Waiting for the answer below…', tone: 'plain' };
  return { text: state.progress ?? 'Waiting…', tone: 'plain' };
}

// The two jobs the view starts by itself after a change: the LFS download while files are stubs,
// and the submodule update for submodules whose recorded commit the change moved. Each answers
// the text that names what it would start, so one state starts one job at most.

// `${head}:${stubs}` when LFS files are left as stubs, else null.
export function lfsFollowUp(status, head) {
  if (status?.state !== 'files' || !(status.stubs > 0)) return null;
  return `${head ?? ''}:${status.stubs}`;
}

// The submodules the change left behind: in sync before, now moved to another recorded commit
// while their checkout stayed; `text` names them, null when there are none.
export function submoduleFollowUp(previous, fresh) {
  const before = new Map((previous ?? []).map((s) => [s.path, s]));
  const behind = (fresh ?? []).filter((s) => {
    const old = before.get(s.path);
    return s.state === 'moved' && old?.state === 'in_sync' && old.recorded !== s.recorded && old.checkedOut === s.checkedOut;
  });
  if (behind.length === 0) return null;
  return { paths: behind.map((s) => s.path), text: behind.map((s) => `${s.path}@${s.recorded}`).join(',') };
}

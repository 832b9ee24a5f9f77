// A branch's upstream as its configuration names it (branch.<b>.remote and branch.<b>.merge), read
// from the snapshot's branch table: the remote is the one whose cell tracks the branch, never a
// guess from the name, since remote names and branch names may both hold "/".

// {name, remote, branch, state, ahead} or null when the branch tracks nothing, or tracks a remote
// that isn't configured.
export function configuredUpstream(snapshot, branchName) {
  const row = snapshot.rows.find((r) => r.name === branchName && r.local);
  const local = row?.local;
  if (!local?.upstream || (local.upstreamState !== 'tracked' && local.upstreamState !== 'gone')) return null;
  const at = row.cells.findIndex(
    (cell) => cell.refName === local.upstream && (cell.state === 'tracked' || cell.state === 'gone'),
  );
  const remote = snapshot.remotes[at]?.name;
  if (remote == null) return null;
  return {
    name: local.upstream,
    remote,
    branch: local.upstream.slice(remote.length + 1),
    state: local.upstreamState,
    ahead: local.ahead,
  };
}

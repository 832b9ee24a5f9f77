// This machine's fleet state and the fleet grid in the front end's form.

export function toFleetStatus(s) {
  return {
    joined: s.joined,
    machine: s.machine,
    joinString: s.join_string,
    state: s.state,
    note: s.note,
    retryIn: s.retry_in,
    machines: (s.machines ?? []).map((m) => ({
      name: m.name,
      online: m.online,
      lastSeen: m.last_seen,
      version: m.version,
    })),
    grendUntil: s.grend_until,
    revision: s.revision,
  };
}

export function toFleetGrid(g) {
  return {
    here: g.here,
    reports: (g.reports ?? []).map(({ repo_id, ...rest }) => ({ ...rest, repoId: repo_id })),
  };
}

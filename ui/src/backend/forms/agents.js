// Agent access rules and the agent server's status in the front end's form.

function toSession(s) {
  return {
    label: s.label,
    folder: s.folder ?? null,
    firstSeen: s.first_seen,
    lastSeen: s.last_seen,
    repos: s.repos ?? {},
  };
}

export function toAgentAccess(a) {
  const sessions = {};
  for (const [key, session] of Object.entries(a?.sessions ?? {})) sessions[key] = toSession(session);
  return {
    morvik: a?.morvik ?? {},
    profiles: a?.profiles ?? {},
    projects: a?.projects ?? {},
    repos: a?.repos ?? {},
    sessions,
  };
}

export function toAgentStatus(s) {
  // The back end sends the counts beside the other fields.
  return {
    enabled: s.enabled,
    connected: s.connected,
    agents: s.agents ?? [],
    counts: { open: s.open, change: s.change, push: s.push, pushUnasked: s.push_unasked },
    setupCommand: s.setup_command,
  };
}

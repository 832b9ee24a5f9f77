// The library's records in the front end's form: camel-case keys and the documented defaults.
// A plain copy; nothing is validated.

export function toProfile(p) {
  return {
    id: p.id,
    name: p.name,
    color: p.color,
    sshKeyPath: p.ssh_key_path,
    useAgent: p.use_agent,
    authorName: p.author_name ?? null,
    authorEmail: p.author_email ?? null,
    alwaysMergeCommit: p.always_merge_commit ?? false,
    git: p.git ?? {},
  };
}

// The settings a project or repository may set; null means: follow the level above.
function optionalSettings(record) {
  return {
    sshKeyPath: record.ssh_key_path ?? null,
    useAgent: record.use_agent ?? null,
    alwaysMergeCommit: record.always_merge_commit ?? null,
    git: record.git ?? {},
  };
}

export function toProject(p) {
  return { id: p.id, profileId: p.profile_id, name: p.name, ...optionalSettings(p) };
}

export function toRepoEntry(r) {
  return {
    id: r.id,
    profileId: r.profile_id,
    projectId: r.project_id ?? null,
    name: r.name,
    path: r.path,
    ...optionalSettings(r),
  };
}

export function toLibrary(l) {
  return {
    profiles: (l.profiles ?? []).map(toProfile),
    projects: (l.projects ?? []).map(toProject),
    repos: (l.repos ?? []).map(toRepoEntry),
    git: l.git ?? {},
  };
}

export function emptyLibrary() {
  return { profiles: [], projects: [], repos: [], git: {} };
}

// The library's inherited settings as the back end applies them: repository, then its project,
// then its profile. The front end uses them to choose a job's key and a commit's identity before
// calling.

const findProfile = (library, id) => library.profiles.find((p) => p.id === id);
const findProject = (library, id) => (id == null ? undefined : library.projects.find((p) => p.id === id));

const setsAuth = (level) => level.sshKeyPath != null || level.useAgent != null;

// The SSH key and agent use of a repository, with the level that decided them.
export function repoAuth(library, repo) {
  if (setsAuth(repo)) return { sshKeyPath: repo.sshKeyPath, useAgent: repo.useAgent ?? false, level: 'repo' };
  const project = findProject(library, repo.projectId);
  if (project && setsAuth(project)) {
    return { sshKeyPath: project.sshKeyPath, useAgent: project.useAgent ?? false, level: 'project' };
  }
  const profile = findProfile(library, repo.profileId);
  return { sshKeyPath: profile?.sshKeyPath ?? null, useAgent: profile?.useAgent ?? false, level: 'profile' };
}

// Whether merges of the repository always make a merge commit, with the deciding level.
export function repoMergeCommit(library, repo) {
  if (repo.alwaysMergeCommit != null) return { value: repo.alwaysMergeCommit, level: 'repo' };
  const project = findProject(library, repo.projectId);
  if (project && project.alwaysMergeCommit != null) return { value: project.alwaysMergeCommit, level: 'project' };
  const profile = findProfile(library, repo.profileId);
  return { value: profile?.alwaysMergeCommit ?? false, level: 'profile' };
}

const isFilled = (text) => typeof text === 'string' && text !== '';

// The commit identity, from the profile only; null without both name and email.
export function repoIdentity(library, repo) {
  const profile = findProfile(library, repo.profileId);
  if (!profile || !isFilled(profile.authorName) || !isFilled(profile.authorEmail)) return null;
  return { name: profile.authorName, email: profile.authorEmail };
}

// The repository's profile and its project's name (or null).
export function repoPlace(library, repo) {
  return {
    profile: findProfile(library, repo.profileId) ?? null,
    project: findProject(library, repo.projectId)?.name ?? null,
  };
}

function defaultLayer(userAgent) {
  return /windows/i.test(userAgent ?? '') ? { values: { autocrlf: 'true' } } : {};
}

// The Git settings layers a scope inherits from, farthest first, each `name` and `settings`.
// `profileId` stands in for the profile of a scope that is not stored yet.
export function settingsLayersAbove(library, kind, id, profileId, userAgent = globalThis.navigator?.userAgent) {
  const layers = [{ name: 'Morvik’s default', settings: defaultLayer(userAgent) }];
  if (kind === 'morvik') return layers;
  layers.push({ name: 'Morvik', settings: library.git });
  if (kind !== 'project' && kind !== 'repo') return layers;

  let project;
  let ownerId;
  if (kind === 'project') {
    project = findProject(library, id);
    ownerId = project?.profileId;
  } else {
    const repo = library.repos.find((r) => r.id === id);
    project = repo ? findProject(library, repo.projectId) : undefined;
    ownerId = project ? project.profileId : repo?.profileId;
  }
  const profile = findProfile(library, ownerId) ?? findProfile(library, profileId);
  if (profile) layers.push({ name: `the profile ${profile.name}`, settings: profile.git });
  if (kind === 'repo' && project) layers.push({ name: `the project ${project.name}`, settings: project.git });
  return layers;
}

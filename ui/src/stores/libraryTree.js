// The library as the screens list it: each profile with its projects and their repositories, and
// the repositories directly under the profile, all in the library's order.
export function libraryTree(library) {
  return library.profiles.map((profile) => ({
    profile,
    projects: library.projects
      .filter((project) => project.profileId === profile.id)
      .map((project) => ({ project, repos: library.repos.filter((r) => r.projectId === project.id) })),
    repos: library.repos.filter((r) => r.profileId === profile.id && r.projectId == null),
  }));
}

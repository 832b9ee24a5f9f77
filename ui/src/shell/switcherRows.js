// The quick switcher's rows: every repository of the library with its trail, and the filter.

export function switcherRows(library) {
  return library.repos.map((repo) => {
    const profile = library.profiles.find((p) => p.id === repo.profileId);
    const project = repo.projectId == null ? undefined : library.projects.find((p) => p.id === repo.projectId);
    const trail = [profile?.name, project?.name, repo.name].filter((part) => part != null).join(' › ');
    return { id: repo.id, trail, path: repo.path, color: profile?.color ?? null };
  });
}

// Every word of the query must occur in the trail, a blank and the path, lower-cased.
export function filterSwitcherRows(rows, query) {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return rows;
  return rows.filter((row) => {
    const haystack = `${row.trail} ${row.path}`.toLowerCase();
    return words.every((word) => haystack.includes(word));
  });
}

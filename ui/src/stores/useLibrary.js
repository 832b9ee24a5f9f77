// The library store, one for the page: the library as last answered, and its edits. Each edit
// calls the library command of the same meaning and takes the whole library it answers; a failed
// call leaves the library as it was.
import { computed, ref, shallowRef } from 'vue';
import * as backend from '@/backend/calls/libraryCalls.js';
import { buildPracticeRepository } from '@/backend/calls/appCalls.js';
import { emptyLibrary } from '@/backend/forms/library.js';
import { libraryTree } from './libraryTree.js';
import { repoAuth, repoIdentity, repoMergeCommit, repoPlace, settingsLayersAbove } from './libraryInheritance.js';

const library = shallowRef(emptyLibrary());
const loaded = ref(false);
const tree = computed(() => libraryTree(library.value));

async function replaceWith(call) {
  library.value = await call;
  loaded.value = true;
  return library.value;
}

const store = {
  library,
  loaded,
  tree,
  load: () => replaceWith(backend.getLibrary()),
  findRepo: (id) => library.value.repos.find((r) => r.id === id) ?? null,
  createProfile: (name, color) => replaceWith(backend.createProfile(name, color)),
  updateProfile: (profile) => replaceWith(backend.updateProfile({ ...profile, profileId: profile.id })),
  deleteProfile: (profileId) => replaceWith(backend.deleteProfile(profileId)),
  createProject: (profileId, name) => replaceWith(backend.createProject(profileId, name)),
  renameProject: (projectId, name) => replaceWith(backend.renameProject(projectId, name)),
  deleteProject: (projectId) => replaceWith(backend.deleteProject(projectId)),
  addRepository: (profileId, projectId, path) => replaceWith(backend.addRepository(profileId, projectId, path)),
  removeRepository: (repoId) => replaceWith(backend.removeRepository(repoId)),
  setProjectAuth: (projectId, auth) =>
    replaceWith(backend.setProjectAuth(projectId, auth.sshKeyPath, auth.useAgent)),
  setRepositoryAuth: (repoId, auth) => replaceWith(backend.setRepositoryAuth(repoId, auth.sshKeyPath, auth.useAgent)),
  setMergeCommit: (kind, id, value) => replaceWith(backend.setMergeCommit(kind, id, value)),
  moveRepository: (repoId, profileId, projectId) =>
    replaceWith(backend.moveRepository(repoId, profileId, projectId)),
  moveProject: (projectId, profileId) => replaceWith(backend.moveProject(projectId, profileId)),
  setGitSettings: (kind, id, settings) => replaceWith(backend.setGitSettings(kind, id, settings)),
  trustFolder: (path) => replaceWith(backend.trustFolder(path)),
  // Resolves with the new practice repository's id.
  async buildPractice() {
    const built = await buildPracticeRepository();
    library.value = built.library;
    loaded.value = true;
    return built.repoId;
  },
  repoPlace: (repo) => repoPlace(library.value, repo),
  repoAuth: (repo) => repoAuth(library.value, repo),
  repoMergeCommit: (repo) => repoMergeCommit(library.value, repo),
  repoIdentity: (repo) => repoIdentity(library.value, repo),
  settingsLayersAbove: (kind, id, profileId) => settingsLayersAbove(library.value, kind, id, profileId),
};

export function useLibrary() {
  return store;
}

// The library's commands; each answers the whole library. Never sent to another machine.
import { callLibrary } from '../callLibrary.js';

export const getLibrary = () => callLibrary('get_library');
export const createProfile = (name, color) => callLibrary('create_profile', { name, color });
export const updateProfile = (fields) =>
  callLibrary('update_profile', {
    profileId: fields.profileId,
    name: fields.name,
    color: fields.color,
    sshKeyPath: fields.sshKeyPath,
    useAgent: fields.useAgent,
    authorName: fields.authorName,
    authorEmail: fields.authorEmail,
    alwaysMergeCommit: fields.alwaysMergeCommit,
  });
export const deleteProfile = (profileId) => callLibrary('delete_profile', { profileId });
export const createProject = (profileId, name) => callLibrary('create_project', { profileId, name });
export const renameProject = (projectId, name) => callLibrary('rename_project', { projectId, name });
export const deleteProject = (projectId) => callLibrary('delete_project', { projectId });
export const addRepository = (profileId, projectId, path) =>
  callLibrary('add_repository', { profileId, projectId: projectId ?? null, path });
export const removeRepository = (repoId) => callLibrary('remove_repository', { repoId });
export const setProjectAuth = (projectId, sshKeyPath, useAgent) =>
  callLibrary('set_project_auth', { projectId, sshKeyPath, useAgent });
export const setRepositoryAuth = (repoId, sshKeyPath, useAgent) =>
  callLibrary('set_repository_auth', { repoId, sshKeyPath, useAgent });
export const setMergeCommit = (kind, id, value) => callLibrary('set_merge_commit', { kind, id, value });
export const setGitSettings = (kind, id, settings) => callLibrary('set_git_settings', { kind, id, settings });
export const trustFolder = (path) => callLibrary('trust_folder', { path });
export const moveRepository = (repoId, profileId, projectId) =>
  callLibrary('move_repository', { repoId, profileId, projectId });
export const moveProject = (projectId, profileId) => callLibrary('move_project', { projectId, profileId });

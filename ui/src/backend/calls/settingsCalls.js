// Git configuration views and the import preview.
import { invoke } from '../bridge.js';

// `repoId` null reads the program level.
export const generatedGitConfig = (repoId) => invoke('generated_git_config', { repoId });
// Always this machine's folder: never rerouted to another machine.
export const repositoryOwnConfig = (path) => invoke('repository_own_config', { path });
export const importGitConfigPreview = () => invoke('import_git_config_preview');

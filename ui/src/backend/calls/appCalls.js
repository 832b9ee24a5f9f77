// The application itself: its information, developer tools and the practice repository.
import { invoke } from '../bridge.js';
import { toAppInfo, toPracticeBuild, toPracticeStatus } from '../forms/app.js';

export async function appInfo() {
  return toAppInfo(await invoke('app_info'));
}

export const toggleDevtools = () => invoke('toggle_devtools');

export async function practiceStatus() {
  return toPracticeStatus(await invoke('practice_status'));
}

export async function buildPracticeRepository() {
  return toPracticeBuild(await invoke('build_practice_repository'));
}

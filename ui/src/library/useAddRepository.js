// The Add repository dialog's fields and the clone it runs. Both outlive the dialog: a clone goes
// on while the dialog is hidden or the screen is left, and its end is still handled.
import { reactive, shallowRef } from 'vue';
import { errorText } from '@/backend/errorText.js';
import { followJob } from '@/backend/followJob.js';
import { startCloneJob } from '@/backend/calls/jobStarts.js';
import { answerJobQuestion, cloneDestination } from '@/backend/calls/repositoryReads.js';
import { entryTone } from '@/statusLog/entryTexts.js';
import { recordResult } from '@/statusLog/logLists.js';
import { useLibrary } from '@/stores/useLibrary.js';

const fields = reactive({
  tab: 'folder',
  folder: '',
  inChoice: '',
  url: '',
  dest: '',
  destEdited: false,
  submodules: true,
  error: null,
});

// The running clone: `jobId`, `progress`, `question`; null when none runs.
const clone = shallowRef(null);

// Called when a clone has added its repository: closes the dialog.
let onCloned = null;

export function splitChoice(choice) {
  const [profileId, projectId] = choice.split('|');
  return { profileId: profileId || null, projectId: projectId || null };
}

// The "In" choices: each profile, then each of its projects.
export function inChoices(library) {
  return library.profiles.flatMap((profile) => [
    { value: `${profile.id}|`, label: profile.name },
    ...library.projects
      .filter((p) => p.profileId === profile.id)
      .map((project) => ({ value: `${profile.id}|${project.id}`, label: `${profile.name} › ${project.name}` })),
  ]);
}

// The default "In": the node's profile and project, else the scope's, else the first profile.
export function defaultChoice(library, scope, profile = null, project = null) {
  const scopedProject =
    scope.kind === 'project' ? library.projects.find((p) => p.id === scope.id) ?? null : null;
  const scopedProfile = scope.kind === 'profile' ? library.profiles.find((p) => p.id === scope.id) ?? null : null;
  const profileId = profile?.id ?? scopedProject?.profileId ?? scopedProfile?.id ?? library.profiles[0]?.id;
  if (!profileId) return '';
  const projectId = profile ? project?.id : scopedProject?.id;
  return `${profileId}|${projectId ?? ''}`;
}

// Only the answer to the latest request counts, so that a late answer for a half-typed URL
// never replaces the suggestion for the final one.
let destinationRequest = 0;

async function suggestDestination() {
  const { profileId } = splitChoice(fields.inChoice);
  if (fields.destEdited || !profileId || fields.url.trim() === '') return;
  const asked = ++destinationRequest;
  try {
    const dest = await cloneDestination(profileId, fields.url);
    if (asked === destinationRequest && !fields.destEdited) fields.dest = dest;
  } catch {
    // The destination stays as it was.
  }
}

// The auth a new repository would inherit in the chosen place.
function newRepoAuth(profileId, projectId) {
  return useLibrary().repoAuth({ profileId, projectId, sshKeyPath: null, useAgent: null });
}

async function cloned(event, place, openRepo) {
  const library = useLibrary();
  try {
    const answered = await library.addRepository(place.profileId, place.projectId, event.path);
    const repo = answered.repos.find((r) => r.path === event.path);
    if (repo) await recordResult(repo.id, entryTone(event.message), event.message, event.commands);
    onCloned?.();
    if (repo) openRepo(repo);
  } catch (failure) {
    fields.error = errorText(failure);
  }
}

async function startClone(openRepo) {
  const place = splitChoice(fields.inChoice);
  const auth = newRepoAuth(place.profileId, place.projectId);
  fields.error = null;
  clone.value = { jobId: null, progress: 'Starting…', question: null };
  let unlisten = null;
  let ended = false;
  const onEvent = (event, jobId) => {
    if (ended) return;
    if (event.kind === 'progress') clone.value = { jobId, progress: event.message, question: null };
    else if (event.kind === 'question')
      clone.value = { ...clone.value, jobId, question: event.question, questionId: event.questionId };
    else {
      ended = true;
      unlisten?.();
      clone.value = null;
      if (event.kind === 'cloned') cloned(event, place, openRepo);
      else if (event.kind === 'failed') fields.error = event.error;
    }
  };
  try {
    const followed = await followJob(
      () => startCloneJob(fields.url.trim(), fields.dest.trim(), fields.submodules, auth),
      onEvent,
    );
    unlisten = followed.unlisten;
    if (ended) unlisten();
    else clone.value = { ...clone.value, jobId: followed.jobId };
  } catch (failure) {
    clone.value = null;
    fields.error = errorText(failure);
  }
}

async function answerClone(answer) {
  const running = clone.value;
  if (!running) return;
  clone.value = { ...running, question: null };
  await answerJobQuestion(running.jobId, { ...answer, question_id: running.questionId }).catch(() => {});
}

// Opening: the folder is cleared every time; the clone's fields only when no clone runs.
function prepare(choice) {
  fields.folder = '';
  fields.error = null;
  if (clone.value) return;
  fields.inChoice = choice;
  fields.url = '';
  fields.dest = '';
  fields.destEdited = false;
}

// A new Library screen starts on the folder tab with submodules ticked.
function resetForScreen() {
  if (clone.value) return;
  fields.tab = 'folder';
  fields.submodules = true;
}

export function useAddRepository() {
  return {
    fields,
    clone,
    prepare,
    resetForScreen,
    suggestDestination,
    startClone,
    answerClone,
    whenCloned: (handler) => (onCloned = handler),
  };
}

// The repository view's network work: each action runs one job of the jobs store for the shown
// folder under its library entry, waits for its end and reports the store's result, in the view
// when it still shows that folder, else in the repository's kept log.
import { takeCommands } from '@/backend/pendingCommands.js';
import { useJobs } from '@/jobs/useJobs.js';
import { entryTone, fetchSummaryText } from '@/statusLog/entryTexts.js';
import { recordResult } from '@/statusLog/logLists.js';

const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;

// The note after a remote check, from the rows the following load read.
export function checkNote(remote, snapshot) {
  const which = remote ?? 'the remotes';
  const gone = (snapshot?.rows ?? []).filter((row) => row.cells?.some((cell) => cell.deletedOnServer)).length;
  const tags = (snapshot?.tagRows ?? []).filter((row) =>
    row.cells?.some((cell) => cell.state === 'missing' || cell.state === 'different'),
  ).length;
  const branches =
    gone > 0
      ? `${plural(gone, 'branch', 'branches')} deleted on the server, marked in the branch list`
      : 'every branch here still exists on the server';
  const tagText = tags > 0 ? `; ${plural(tags, 'tag', 'tags')} missing or different there` : '';
  return `Checked ${which}: ${branches}${tagText}.`;
}

const failuresText = (failures) => failures.map((f) => `${f.remote}: ${f.error}`).join(' · ');

// `view`: state, loader, slots, repo() (the library entry or none), stillShows(path).
export function createRepoJobs(view, jobs = useJobs()) {
  const { state, loader, slots } = view;

  // Runs `start` (entry) unless the store already runs a job of the repository; answers the
  // store's result of `field`, or none when no job ran or the view left the folder.
  async function run(field, start) {
    const library = view.repo();
    if (!library || !state.path) return null;
    const entry = { ...library, path: state.path };
    const before = jobs.stateOf(entry.id)[field];
    slots.clearError();
    slots.clearFetch();
    slots.clearNote();
    await start(entry);
    const result = jobs.stateOf(entry.id)[field];
    if (result === before || result == null) return null;
    return { entry, result, shown: view.stillShows(entry.path) };
  }

  function keepAway(entry, error, message) {
    if (error) recordResult(entry.id, 'error', error, []);
    else if (message) recordResult(entry.id, entryTone(message), message, takeCommands(entry.path));
  }

  // Answers the store's result, or none when no job ran.
  async function sync(start, { followUp = true } = {}) {
    const ran = await run('lastSync', start);
    if (!ran) return null;
    const { entry, result, shown } = ran;
    if (!shown) {
      keepAway(entry, result.error, result.message);
      return result;
    }
    if (!result.error && followUp) state.followUpPending = true;
    await loader.fullLoad();
    if (result.error) slots.error(result.error);
    else if (result.message) slots.note(result.message);
    return result;
  }

  async function fetch() {
    const ran = await run('lastFetch', (entry) => jobs.refresh([entry]));
    if (!ran) return;
    const { entry, result, shown } = ran;
    const text = result.error ? null : fetchSummaryText(result.summary);
    if (!shown) return keepAway(entry, result.error, text);
    if (result.error) return slots.error(result.error);
    slots.fetchNotice(text);
    await loader.fullLoad();
  }

  async function check(remote) {
    const ran = await run('lastCheck', (entry) => jobs.check(entry, remote ?? null));
    if (!ran) return;
    const { entry, result, shown } = ran;
    const failures = result.failures ?? [];
    if (!shown) {
      const away = result.error ?? (failures.length ? failuresText(failures) : null);
      return keepAway(entry, away, `Checked ${remote ?? 'the remotes'}.`);
    }
    await loader.fullLoad();
    if (result.error) return slots.error(result.error);
    if (failures.length) slots.error(failuresText(failures));
    slots.note(checkNote(remote ?? null, state.snapshot));
  }

  return {
    fetch,
    check,
    pull: (branch) => sync((entry) => jobs.pull(entry, branch)),
    pullAll: () => sync((entry) => jobs.pullAllBranches(entry)),
    push: (request) => sync((entry) => jobs.push(entry, request)),
    pushTag: (tag, remote) => sync((entry) => jobs.pushTag(entry, tag, remote)),
    deleteRemote: (remote, kind, name) => sync((entry) => jobs.deleteRemote(entry, { remote, kind, name })),
    lfsPull: () => sync((entry) => jobs.lfsPull(entry)),
    lfsLock: (action) => sync((entry) => jobs.lfsLock(entry, action), { followUp: false }),
    updateSubmodules: (paths) => sync((entry) => jobs.updateSubmodules(entry, paths)),
    align: (plan) => sync((entry) => jobs.align(entry, plan)),
  };
}

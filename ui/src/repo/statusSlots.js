// The repository view's four status slots: the current note, fetch notice, error and progress
// line, each an entry of the repository's status log. Notes carry the command lines collected for
// the path since the last note; every entry but progress also goes to the kept log.
import { reactive } from 'vue';
import { logAppend } from '@/backend/calls/activityCalls.js';
import { takeCommands } from '@/backend/pendingCommands.js';
import { appendEntry, setProgressLine } from '@/statusLog/entries.js';
import { entryTone } from '@/statusLog/entryTexts.js';
import { useRepoLog } from '@/statusLog/logLists.js';

export function createStatusSlots(where) {
  const current = reactive({ note: null, fetch: null, error: null, progress: null });

  function write(slot, kind, text, commands) {
    const { repoId } = where();
    if (!repoId) return;
    const list = useRepoLog(repoId);
    list.entries = appendEntry(list.entries, kind, slot, text, { commands });
    const entry = list.entries[list.entries.length - 1];
    current[slot] = entry.id;
    logAppend(repoId, kind, text, commands)
      .then((stored) => {
        const shown = list.entries.find((e) => e.id === entry.id);
        if (shown && stored?.id != null) list.entries = list.entries.map((e) => (e === shown ? { ...e, key: stored.id } : e));
      })
      .catch(() => {});
  }

  const message = (slot) => (text) => write(slot, entryTone(text), text, takeCommands(where().path));

  function progress(text) {
    const { repoId } = where();
    if (!repoId) return;
    const list = useRepoLog(repoId);
    list.entries = setProgressLine(list.entries, text);
    current.progress = text == null ? null : list.entries[list.entries.length - 1].id;
  }

  function clearMarks() {
    Object.assign(current, { note: null, fetch: null, error: null, progress: null });
  }

  return {
    current,
    note: message('note'),
    fetchNotice: message('fetch'),
    error: (text) => write('error', 'error', text, []),
    clearError: () => (current.error = null),
    clearNote: () => (current.note = null),
    clearFetch: () => (current.fetch = null),
    progress,
    clearMarks,
  };
}

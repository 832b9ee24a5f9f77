// Status log lines: adding one to a list, the progress line, and the rows of running jobs.

export const LOG_CAP = 1000;

let nextId = 1;

// A number unique within the page.
export function nextEntryId() {
  return nextId++;
}

// The newest `cap` entries.
export function capped(entries, cap = LOG_CAP) {
  return entries.length > cap ? entries.slice(entries.length - cap) : entries;
}

// The list with a new entry at its end.
export function appendEntry(list, kind, source, text, { commands = [], time = Date.now(), cap = LOG_CAP, agent = false } = {}) {
  const entry = { id: nextEntryId(), time, kind, source, text, commands };
  if (agent) entry.agent = true;
  return capped([...list, entry], cap);
}

// The list with its progress line replaced in place, added, or (without text) removed.
export function setProgressLine(list, text, time = Date.now()) {
  const last = list[list.length - 1];
  if (text != null && last?.kind === 'progress') {
    return [...list.slice(0, -1), { ...last, text, time }];
  }
  const rest = list.filter((entry) => entry.kind !== 'progress');
  return text == null ? rest : appendEntry(rest, 'progress', 'progress', text, { time });
}

// Progress rows keep one negative id per repository for the page's lifetime.
const progressIds = new Map();

function progressId(repoId) {
  if (!progressIds.has(repoId)) progressIds.set(repoId, -(progressIds.size + 1));
  return progressIds.get(repoId);
}

// One progress line per running job of the jobs store.
export function progressEntries(running, time = Date.now()) {
  return running.map((row) => {
    const entry = {
      id: progressId(row.repoId),
      time,
      kind: 'progress',
      source: 'progress',
      text: row.text,
      commands: [],
      repoId: row.repoId,
      repo: row.repo,
    };
    if (row.agent) entry.agent = true;
    return entry;
  });
}

// The commit log as the window keeps it: pages of rows by their position in the history, asked
// for as they come into view and dropped once far from it, so that a history of any length costs
// the same at its end as at its start and the rows kept stay few. A record is never changed: each
// page that comes or goes gives a new one.
export const PAGE = 500;
// Rows beyond those drawn, on each side, whose pages are asked for too, so that scrolling finds
// its rows there.
export const ROWS_AROUND = 150;
// Pages kept beyond the wanted ones, on each side, before they are dropped.
export const PAGES_SLACK = 1;

// `page`: the first page in front-end form (`rows`, `laneCount`, `hasMore`, `total`: the length
// of the history, or null where it is not known, as on a filtered log); `generation`: the load
// it belongs to.
export function firstLog(page, generation) {
  return {
    generation,
    pages: new Map([[0, page.rows]]),
    count: page.total ?? page.rows.length,
    known: page.total != null,
    canGrow: page.total == null && page.hasMore,
    laneCount: page.laneCount,
  };
}

// The log with page `index` added. Without a known length, the last page says whether more follow.
export function withPage(log, index, page) {
  const pages = new Map(log.pages).set(index, page.rows);
  const end = index * PAGE + page.rows.length;
  const grows = !log.known && end >= log.count;
  return {
    ...log,
    pages,
    count: grows ? end : log.count,
    canGrow: grows ? page.hasMore : log.canGrow,
    laneCount: Math.max(log.laneCount, page.laneCount),
  };
}

export function withoutPages(log, indices) {
  const pages = new Map(log.pages);
  for (const index of indices) pages.delete(index);
  return { ...log, pages };
}

export const pageOf = (index) => Math.floor(index / PAGE);

export function rowAt(log, index) {
  return log?.pages.get(pageOf(index))?.[index % PAGE] ?? null;
}

// The first kept row that `test` accepts, with its position, or null.
export function findRow(log, test) {
  if (!log) return null;
  const order = [...log.pages.keys()].sort((a, b) => a - b);
  for (const page of order) {
    const rows = log.pages.get(page);
    const at = rows.findIndex(test);
    if (at >= 0) return { row: rows[at], index: page * PAGE + at };
  }
  return null;
}

export const findRowById = (log, id) => (id ? findRow(log, (r) => r.id === id) : null);

export function keptRowCount(log) {
  let count = 0;
  for (const rows of log?.pages.values() ?? []) count += rows.length;
  return count;
}

// The pages the rows `first` to `end` (exclusive) need, those in view first, then those of the
// rows around them; on a log that can grow, the next page once the rows around reach its end.
export function wantedPages(log, first, end) {
  const last = Math.ceil(log.count / PAGE) - 1;
  const view = { from: pageOf(first), to: pageOf(Math.max(first, end - 1)) };
  const from = Math.max(0, pageOf(Math.max(0, first - ROWS_AROUND)));
  const to = Math.min(last, pageOf(end - 1 + ROWS_AROUND));
  const wanted = [];
  for (let page = Math.max(from, view.from); page <= Math.min(to, view.to); page++) wanted.push(page);
  for (let page = from; page <= to; page++) if (page < view.from || page > view.to) wanted.push(page);
  if (log.canGrow && end + ROWS_AROUND >= log.count && log.count % PAGE === 0) wanted.push(log.count / PAGE);
  return wanted;
}

// The kept pages far from the wanted ones, except `keep` (the selection's page).
export function farPages(log, wanted, keep = null) {
  if (wanted.length === 0) return [];
  const low = Math.min(...wanted) - PAGES_SLACK;
  const high = Math.max(...wanted) + PAGES_SLACK;
  return [...log.pages.keys()].filter((page) => (page < low || page > high) && page !== keep);
}

// The fleet grid: one column per machine (this one first), one row per repository key with the
// report of each machine that has it, and what a cell shows and opens.
import { fleetPath } from '@/backend/fleetPaths.js';

const byLocale = (a, b) => a.localeCompare(b);

// Seconds since the report, never below 0: "now", then whole minutes, hours or days.
export function reportAge(at, now = Date.now() / 1000) {
  const seconds = Math.max(0, now - at);
  if (seconds < 60) return 'now';
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m`;
  if (seconds < 86400) return `${Math.floor(seconds / 3600)}h`;
  return `${Math.floor(seconds / 86400)}d`;
}

// The machines of the status, this machine first and the others by name; each {name, online, here}.
export function gridColumns(status) {
  if (!status?.joined) return [];
  const here = status.machine;
  const others = status.machines.filter((m) => m.name !== here).sort((a, b) => byLocale(a.name, b.name));
  const own = status.machines.find((m) => m.name === here) ?? { name: here, online: status.state === 'online' };
  return [{ ...own, here: true }, ...others.map((m) => ({ ...m, here: false }))];
}

// This machine and the online ones, in column order.
export function usableMachines(columns) {
  return columns.filter((c) => c.here || c.online).map((c) => c.name);
}

// Reports grouped by key: {key, name, place, cells: {machine: report}}, sorted by place and name.
export function gridRows(grid) {
  const rows = new Map();
  for (const report of grid?.reports ?? []) {
    let row = rows.get(report.key);
    if (!row) {
      row = { key: report.key, name: report.name, place: report.place, cells: {} };
      rows.set(report.key, row);
    }
    row.cells[report.machine] = report;
    const own = row.cells[grid.here];
    const named = own ?? report;
    row.name = named.name;
    row.place = named.place;
  }
  return [...rows.values()].sort((a, b) => byLocale(a.place ?? '', b.place ?? '') || byLocale(a.name, b.name));
}

// The parts of a cell: the branch, then the changed, ahead and behind marks that are not 0.
export function cellParts(report, now) {
  const marks = [];
  if (report.changed > 0) marks.push(`✎${report.changed}`);
  if (report.ahead > 0) marks.push(`↑${report.ahead}`);
  if (report.behind > 0) marks.push(`↓${report.behind}`);
  return { branch: report.branch ?? 'detached', marks, age: reportAge(report.at, now) };
}

// The route that opens a report: this machine's library entry, else the repository on its machine.
export function reportRoute(report, here) {
  if (report.machine === here && report.repoId) return `/repo/${report.repoId}`;
  return remoteRoute(report.machine, report.url);
}

export const remoteRoute = (machine, url) => `/repo/fleet:${machine}:${encodeURIComponent(url)}`;

// Where a routine reaches a report's repository: this machine's folder, or the fleet path.
export function routinePath(report, here) {
  if (report.machine === here) return report.path ?? null;
  return fleetPath(report.machine, report.url);
}

// Every selected row that `machine` reported, as a bring-up-to-date item.
export function upToDateItems(rows, selected, machine, here) {
  const items = [];
  for (const row of rows) {
    const report = row.cells[machine];
    if (!selected.has(row.key) || !report) continue;
    const path = routinePath(report, here);
    if (path) items.push({ machine, name: row.name, path });
  }
  return items;
}

// Every path a routine's items touch, both sides of a hand-over.
export function routinePaths(items) {
  return items.flatMap((item) => (item.from ? [item.from.path, item.to.path] : [item.path]));
}

// The hand-over dialog's rules: the machines it starts with, what each selected row can do, and
// the items the routine runs over.
import { routinePath } from './fleetGrid.js';

// "Leaving" is the first usable machine other than this one; "For" the first usable one after it.
export function initialSides(usable, here) {
  const from = usable.find((name) => name !== here) ?? usable[0] ?? null;
  const to = usable.find((name) => name !== from) ?? null;
  return { from, to };
}

// {possible, blocked, status, hasChanges} of a grid row handed from `from` to `to`.
export function handOverRow(row, from, to) {
  const source = row.cells[from];
  const target = row.cells[to];
  if (target && target.changed > 0) {
    const status = `✎${target.changed} on ${to}: commit or discard there first`;
    return { possible: false, blocked: true, status, hasChanges: false };
  }
  if (source && target) {
    let status = source.changed > 0 ? `✎${source.changed}` : 'clean';
    if (source.ahead > 0) status += ` · ↑${source.ahead}`;
    return { possible: true, blocked: false, status, hasChanges: source.changed > 0 };
  }
  return { possible: false, blocked: false, status: source ? `not on ${to}` : `not on ${from}`, hasChanges: false };
}

// The possible, included rows in grid order as hand-over items; rows without both paths dropped.
export function handOverItems(rows, { from, to, included, messages }, here) {
  const items = [];
  for (const row of rows) {
    if (!included.has(row.key) || !handOverRow(row, from, to).possible) continue;
    const fromPath = routinePath(row.cells[from], here);
    const toPath = routinePath(row.cells[to], here);
    if (!fromPath || !toPath) continue;
    items.push({
      name: row.name,
      from: { machine: from, path: fromPath },
      to: { machine: to, path: toPath },
      message: messages[row.key] ?? '',
    });
  }
  return items;
}

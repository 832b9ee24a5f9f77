// One layer of Git settings and what it inherits: compacting, inherited values, lines and raw
// keys, reading the raw text, and what the repository's own .git/config does to it.
import { choiceLabel, gitSettingRows, readsOtherFiles } from './gitSettingsTable.js';

const isEmpty = (map) => !map || Object.keys(map).length === 0;

export function compactLayer(layer) {
  const out = {};
  for (const part of ['values', 'lists', 'raw']) if (!isEmpty(layer?.[part])) out[part] = { ...layer[part] };
  return out;
}

export function copyLayer(layer) {
  return {
    values: { ...(layer?.values ?? {}) },
    lists: Object.fromEntries(Object.entries(layer?.lists ?? {}).map(([k, l]) => [k, { mode: l.mode, entries: [...l.entries] }])),
    raw: { ...(layer?.raw ?? {}) },
  };
}

export function setCount(layer) {
  return ['values', 'lists', 'raw'].reduce((n, part) => n + Object.keys(layer?.[part] ?? {}).length, 0);
}

export const setsRow = (layer, row) => (row.kind === 'list' ? layer?.lists?.[row.id] !== undefined : layer?.values?.[row.id] !== undefined);

// The nearest level's value of a choice or path row, or null.
export function inheritedValue(levels, row) {
  for (let i = levels.length - 1; i >= 0; i -= 1) {
    const value = levels[i].settings?.values?.[row.id];
    if (value !== undefined) return { value, from: levels[i].name };
  }
  return null;
}

export function inheritedValueText(levels, row) {
  const found = inheritedValue(levels, row);
  if (!found) return `not set (${row.unset})`;
  return `${choiceLabel(row, found.value)}, from ${found.from}`;
}

// The lines of a list row gathered level by level; a "replace" list drops what came before.
export function inheritedLines(levels, row) {
  let lines = [];
  for (const level of levels) {
    const list = level.settings?.lists?.[row.id];
    if (!list) continue;
    if (list.mode === 'replace') lines = [];
    lines = [...lines, ...list.entries.map((entry) => ({ entry, from: level.name }))];
  }
  return lines;
}

export function inheritedListText(levels, row) {
  const lines = inheritedLines(levels, row);
  if (lines.length === 0) return 'none inherited';
  return `${lines.length} inherited (${[...new Set(lines.map((l) => l.from))].join(', ')})`;
}

// Git compares a key's section and last part without case, its subsection exactly.
export function gitKeyIdentity(key) {
  const first = key.indexOf('.');
  const last = key.lastIndexOf('.');
  if (first < 0) return key.toLowerCase();
  const section = key.slice(0, first).toLowerCase();
  const name = key.slice(last + 1).toLowerCase();
  return first === last ? `${section}.${name}` : `${section}.${key.slice(first + 1, last)}.${name}`;
}

export function inheritedRaw(levels) {
  const byKey = new Map();
  for (const level of levels) {
    for (const [key, value] of Object.entries(level.settings?.raw ?? {})) {
      const identity = gitKeyIdentity(key);
      byKey.delete(identity);
      byKey.set(identity, { key, value, from: level.name });
    }
  }
  return [...byKey.values()];
}

export function parseRawText(text) {
  const raw = {};
  let error = null;
  text.split('\n').forEach((line, i) => {
    const trimmed = line.trim();
    if (trimmed === '' || trimmed.startsWith('#')) return;
    const at = trimmed.indexOf('=');
    if (at <= 0) {
      raw[trimmed] = '';
      error ??= `Line ${i + 1}: write it as key = value`;
      return;
    }
    raw[trimmed.slice(0, at).trim()] = trimmed.slice(at + 1).trim();
  });
  return { raw, error };
}

export const rawText = (raw) =>
  Object.entries(raw ?? {})
    .map(([k, v]) => `${k} = ${v}`)
    .join('\n');

// What the repository's own configuration does against the levels and this layer: keys that
// read other files, and settings where both say something different.
export function ownConfigFindings(entries, levels) {
  const findings = [];
  for (const entry of entries) {
    const key = entry.key.toLowerCase();
    const reads = readsOtherFiles.find((r) => r.match(key));
    if (reads) {
      findings.push({ kind: 'reads', entry, reason: reads.reason });
      continue;
    }
    const row = gitSettingRows.find((r) => r.kind !== 'list' && r.key.toLowerCase() === key);
    if (!row) continue;
    const set = inheritedValue(levels, row);
    if (!set) continue;
    if (set.value === entry.value || set.value.toLowerCase() === entry.value.toLowerCase()) continue;
    findings.push({ kind: row.over ? 'over' : 'wins', entry, row, value: set.value });
  }
  return findings;
}

export function ownConfigSummary(findings) {
  const reads = findings.filter((f) => f.kind === 'reads').length;
  const wins = findings.filter((f) => f.kind === 'wins').length;
  const parts = [];
  if (reads) parts.push(reads === 1 ? 'reads another file' : `reads ${reads} other files`);
  if (wins) parts.push(wins === 1 ? 'outranks 1 setting' : `outranks ${wins} settings`);
  return parts.length ? `Its own .git/config ${parts.join(' and ')}.` : null;
}

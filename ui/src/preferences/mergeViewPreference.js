// The merge view's stored layout: preset, base pane, linked scrolling and the pane sizes of each
// layout. Each field falls back to its default on its own.
import { readJson, writeJson } from './storage.js';

const presets = ['classic', 'grid', 'sided', 'stacked'];
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function isFractionList(list) {
  if (!Array.isArray(list) || list.length < 1 || list.length > 4) return false;
  if (!list.every((n) => typeof n === 'number' && Number.isFinite(n) && n >= 0.08)) return false;
  const total = list.reduce((a, b) => a + b, 0);
  return Math.abs(total - 1) <= 0.01;
}

function isSizeKey(key) {
  const [layout, base, ...rest] = key.split(':');
  return rest.length === 0 && presets.includes(layout) && (base === 'base' || base === 'nobase');
}

function readSizes(sizes) {
  const kept = {};
  if (!isRecord(sizes)) return kept;
  for (const [key, entry] of Object.entries(sizes)) {
    if (isSizeKey(key) && isRecord(entry) && isFractionList(entry.cols) && isFractionList(entry.rows)) {
      kept[key] = { cols: entry.cols, rows: entry.rows };
    }
  }
  return kept;
}

export function readMergeView() {
  const value = readJson('merge-view');
  const r = isRecord(value) ? value : {};
  return {
    preset: presets.includes(r.preset) ? r.preset : 'classic',
    showBase: typeof r.showBase === 'boolean' ? r.showBase : false,
    linkedScroll: typeof r.linkedScroll === 'boolean' ? r.linkedScroll : true,
    sizes: readSizes(r.sizes),
  };
}

// A failed write is ignored: the layout stays as shown.
export function writeMergeView(settings) {
  try {
    writeJson('merge-view', settings);
  } catch {
    // Storage may be full or refused.
  }
}

// The commit graph's geometry: which rows are drawn, when the next page is asked for, where the
// list scrolls to keep the selection in view, and the lines and node of one row's lanes.
import { rowWindow } from '@/display/rowWindow.js';

export const ROW_HEIGHT = 28;
export const HEADER_HEIGHT = 26;
export const OVERSCAN = 12;
export const PAGE_THRESHOLD = 150;
export const LANE_GAP = 22;
export const NODE_RADIUS = 6;
export const HEAD_RADIUS = 10;
export const ASSUMED_HEIGHT = 800;

export const laneX = (lane) => 14 + LANE_GAP * lane;
export const lanesWidth = (laneCount) => 28 + LANE_GAP * Math.max(laneCount - 1, 0);
export const laneColor = (lane) => `var(--color-lane-${(lane % 8) + 1})`;
export const remoteColor = (index) => (index < 0 ? 'var(--color-text-muted)' : `var(--color-remote-${(index % 6) + 1})`);

export const rowsOffset = (wipShown) => HEADER_HEIGHT + (wipShown ? ROW_HEIGHT : 0);

// First drawn row and the end (exclusive).
export const visibleRange = (scroll, height, offset, loaded) => rowWindow(scroll - offset, height, ROW_HEIGHT, loaded, OVERSCAN);

export const wantsMore = (end, loaded, hasMore) => hasMore && end >= loaded - PAGE_THRESHOLD;

// The scroll position that brings row `index` into view by the least movement, or null.
export function scrollFor(index, scroll, height, offset) {
  const y = offset + ROW_HEIGHT * index;
  if (y < scroll + HEADER_HEIGHT) return y - HEADER_HEIGHT;
  if (y + ROW_HEIGHT > scroll + height) return y + ROW_HEIGHT - height;
  return null;
}

function link(fromX, fromY, toX, toY, bendX) {
  if (fromX === toX) return `M${fromX} ${fromY}L${toX} ${toY}`;
  return `M${fromX} ${fromY}Q${bendX} 14 ${toX} ${toY}`;
}

// The strokes of a row, in drawing order, each { d, lane }.
export function laneStrokes(row) {
  const node = laneX(row.lane);
  const strokes = [];
  for (const n of row.through) strokes.push({ key: `t${n}`, d: `M${laneX(n)} 0L${laneX(n)} ${ROW_HEIGHT}`, lane: n });
  for (const n of row.incoming) strokes.push({ key: `i${n}`, d: link(laneX(n), 0, node, 14, laneX(n)), lane: n });
  for (const n of row.outgoing) strokes.push({ key: `o${n}`, d: link(node, 14, laneX(n), ROW_HEIGHT, laneX(n)), lane: n });
  return strokes;
}

// Arrow keys move through "wip" (when shown) and the loaded rows, stopping at both ends.
export function stepSelection(sequence, selection, step) {
  if (sequence.length === 0) return null;
  const at = sequence.indexOf(selection);
  if (at < 0) return sequence[0];
  return sequence[Math.min(Math.max(at + step, 0), sequence.length - 1)];
}

// A column handle's new width.
export function draggedWidth(start, travel, sign, zoom) {
  return Math.max(32, Math.round(start + (sign * travel) / zoom));
}

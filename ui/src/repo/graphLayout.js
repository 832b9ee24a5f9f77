// The commit graph's geometry: which rows are drawn, how a scroll position maps onto a history
// taller than an element can be, where the list scrolls to keep the selection in view, and the
// lines and node of one row's lanes.
import { rowWindow } from '@/display/rowWindow.js';

export const ROW_HEIGHT = 28;
export const HEADER_HEIGHT = 26;
export const OVERSCAN = 12;
export const LANE_GAP = 22;
export const NODE_RADIUS = 6;
export const HEAD_RADIUS = 10;
export const ASSUMED_HEIGHT = 800;

export const laneX = (lane) => 14 + LANE_GAP * lane;
export const lanesWidth = (laneCount) => 28 + LANE_GAP * Math.max(laneCount - 1, 0);
export const laneColor = (lane) => `var(--color-lane-${(lane % 8) + 1})`;
export const remoteColor = (index) => (index < 0 ? 'var(--color-text-muted)' : `var(--color-remote-${(index % 6) + 1})`);

export const rowsOffset = (wipShown) => HEADER_HEIGHT + (wipShown ? ROW_HEIGHT : 0);

// Browsers cap an element's height (Chromium and WebKit near 33.5 million px, 1.2 million rows):
// the rows' track is never taller than this, and a history taller than it is reached by mapping
// each scroll position onto the rows in proportion.
export const MAX_TRACK = 15_000_000;

// The rows' track for `count` rows in a view `height` px high: its height, and how many px of
// rows one px of scrolling passes (1 while the rows fit).
export function rowsTrack(count, height) {
  const full = count * ROW_HEIGHT;
  const track = Math.min(full, MAX_TRACK);
  const ratio = full > track && track > height ? (full - height) / (track - height) : 1;
  return { height: track, ratio };
}

// Where the view's top lies on the rows, in px from the first row's top, for the list's
// `scroll`; negative while the rows start lower down (below the header and the working-changes
// row), and there the list scrolls one to one.
export const rowsPosition = (scroll, offset, track) => {
  const over = scroll - offset;
  return over <= 0 ? over : over * track.ratio;
};

// The list's scroll position that puts the view's top at `position` on the rows.
export const scrollAt = (position, offset, track) => offset + (position <= 0 ? position : position / track.ratio);

// First drawn row and the end (exclusive), for a view whose top lies at `position` on the rows.
export const visibleRange = (position, height, count) => rowWindow(position, height, ROW_HEIGHT, count, OVERSCAN);

// Where the drawn rows stand in the track: the first one's top, in px from the track's top.
export const drawnTop = (first, position, scroll, offset) => first * ROW_HEIGHT - position + (scroll - offset);

// The position on the rows that brings row `index` into view (below the sticky header) by the
// least movement, or null when it is in view.
export function positionFor(index, position, height) {
  const y = ROW_HEIGHT * index;
  if (y < position + HEADER_HEIGHT) return y - HEADER_HEIGHT;
  if (y + ROW_HEIGHT > position + height) return y + ROW_HEIGHT - height;
  return null;
}

function link(fromX, fromY, toX, toY, bendX) {
  if (fromX === toX) return `M${fromX} ${fromY}L${toX} ${toY}`;
  return `M${fromX} ${fromY}Q${bendX} 14 ${toX} ${toY}`;
}

// The strokes of a row, in drawing order, each { key, d, lane, gap }. `place` says where lanes
// stand: `x(lane)`, `shown(lane)` and `node`, the x of the row's dot (in its own lane unless it
// is pinned). Lanes not shown that pass through are drawn as one dashed line (`gap`) at the gap
// where they lie; links to a lane not shown end there.
export function laneStrokes(row, place = { x: laneX, shown: () => true, node: laneX(row.lane) }) {
  const { x, shown, node } = place;
  const strokes = [];
  const gaps = new Set();
  for (const n of row.through) {
    if (shown(n)) strokes.push({ key: `t${n}`, d: `M${x(n)} 0L${x(n)} ${ROW_HEIGHT}`, lane: n, gap: false });
    else gaps.add(x(n));
  }
  for (const g of gaps) strokes.push({ key: `g${g}`, d: `M${g} 0L${g} ${ROW_HEIGHT}`, lane: null, gap: true });
  for (const n of row.incoming) strokes.push({ key: `i${n}`, d: link(x(n), 0, node, 14, x(n)), lane: n, gap: false });
  for (const n of row.outgoing) strokes.push({ key: `o${n}`, d: link(node, 14, x(n), ROW_HEIGHT, x(n)), lane: n, gap: false });
  return strokes;
}

// Arrow keys move by position through "wip" (position -1, when shown) and the rows 0 to
// count - 1, stopping at both ends; from `at` null (no item selected) they go to the first item.
export function stepIndex(at, step, count, wipShown) {
  const first = wipShown ? -1 : 0;
  if (count + (wipShown ? 1 : 0) === 0) return null;
  if (at == null) return first;
  return Math.min(Math.max(at + step, first), count - 1);
}

// A column handle's new width.
export function draggedWidth(start, travel, sign, zoom) {
  return Math.max(32, Math.round(start + (sign * travel) / zoom));
}

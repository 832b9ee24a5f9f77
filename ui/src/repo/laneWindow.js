// Which lanes the graph column shows when the history has more than it holds: a window of whole
// lane slots that follows the rows in view, so that their dots stand where they belong and the
// lines between them can be followed. A dot that still lies beyond the window is pinned in its
// edge slot, with a cut mark pointing where its lane goes, so that no row loses its dot.
import { LANE_GAP, laneX, lanesWidth } from './graphLayout.js';

// How many lanes a cell `width` px wide holds whole (at least one).
export const laneSlots = (width) => Math.max(1, Math.floor((width - lanesWidth(1)) / LANE_GAP) + 1);

// The window for a column `width` px wide over `laneCount` lanes: `first`, the lane in its first
// slot, and `slots`. `dots` are the lanes of the rows in view, `selected` the selected row's lane
// when it is in view (it comes first), `previous` the window's last `first`: among the windows
// that hold the most dots the nearest to it is kept, so the lanes stay put while scrolling.
export function laneWindow({ dots, selected = null, laneCount, width, previous = 0 }) {
  const slots = laneSlots(width);
  const last = Math.max(0, laneCount - slots);
  if (last === 0) return { first: 0, slots };
  const clamp = (first) => Math.min(Math.max(first, 0), last);
  const candidates = new Set([clamp(previous)]);
  for (const lane of dots) {
    candidates.add(clamp(lane));
    candidates.add(clamp(lane - slots + 1));
  }
  const holds = (first, lane) => lane >= first && lane < first + slots;
  const score = (first) =>
    dots.reduce((n, lane) => n + (holds(first, lane) ? 1 : 0), 0) + (selected != null && holds(first, selected) ? dots.length + 1 : 0);
  let best = clamp(previous);
  let bestScore = score(best);
  for (const first of candidates) {
    const s = score(first);
    const nearer = Math.abs(first - previous) < Math.abs(best - previous);
    if (s > bestScore || (s === bestScore && nearer)) [best, bestScore] = [first, s];
  }
  return { first: best, slots };
}

// Where a row's dot stands in the window: its lane, or the edge slot it is pinned to, and the
// side its lane lies beyond (null when it is in the window).
export function dotPlace(lane, window) {
  const end = window.first + window.slots - 1;
  if (lane < window.first) return { lane: window.first, beyond: 'left' };
  if (lane > end) return { lane: end, beyond: 'right' };
  return { lane, beyond: null };
}

// The horizontal shift, in px, that brings the window's first lane to the cell's first slot.
export const windowShift = (window) => laneX(window.first) - laneX(0);

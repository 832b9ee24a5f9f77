// Which lanes the graph column shows when the history has more than it holds. Only lanes drawn
// in the rows in view count, and they take the column's slots in this order: the selected row's
// lane, the lanes with a dot in view (most dots first), the lanes a dot in view links to, then
// the lanes that only pass straight through. A lane left out gives way: its through lines are
// drawn as one dashed line in the gap where it lies, and links to it end there. A dot is pinned
// beside a shown lane, with a mark pointing where its own lies, only where more lanes carry dots
// in view than the column holds. The shown lanes keep their order from left to right.
import { LANE_GAP, laneX, lanesWidth } from './graphLayout.js';

// How many lanes a cell `width` px wide holds whole (at least one).
export const laneSlots = (width) => Math.max(1, Math.floor((width - lanesWidth(1)) / LANE_GAP) + 1);

// The lanes of the rows in view, each with its rank: 0 the selected row's, 1 a dot, 2 linked to
// a dot, 3 passing through; and how many dots each holds.
function viewLanes(rows, selected) {
  const lanes = new Map();
  const note = (lane, rank) => {
    const known = lanes.get(lane);
    if (!known) lanes.set(lane, { lane, rank, dots: 0 });
    else if (rank < known.rank) known.rank = rank;
  };
  for (const row of rows) {
    note(row.lane, 1);
    lanes.get(row.lane).dots += 1;
    for (const n of row.incoming) note(n, 2);
    for (const n of row.outgoing) note(n, 2);
    for (const n of row.through) note(n, 3);
  }
  if (selected != null && lanes.has(selected)) lanes.get(selected).rank = 0;
  return lanes;
}

// How many lanes the rows in view draw: the graph column is sized by them.
export const viewLaneCount = (rows) => viewLanes(rows, null).size;

// The window for a column `width` px wide over the rows in view: `lanes`, the lanes shown in
// slot order, and `slots`. `selected` is the selected row's lane when it is in view; `previous`
// the window last shown: among lanes of one rank those already shown stay, so the lanes stay put
// while scrolling.
export function laneWindow({ rows, selected = null, width, previous = null }) {
  const slots = laneSlots(width);
  const before = new Set(previous?.lanes ?? []);
  const order = [...viewLanes(rows, selected).values()].sort(
    (a, b) =>
      a.rank - b.rank ||
      (a.rank === 1 ? b.dots - a.dots : 0) ||
      Number(before.has(b.lane)) - Number(before.has(a.lane)) ||
      a.lane - b.lane,
  );
  const lanes = order.slice(0, slots).map((l) => l.lane);
  return { lanes: lanes.length ? lanes.sort((a, b) => a - b) : [0], slots };
}

// Where a lane stands in the window, as a position in slots: its slot when shown, else the gap
// between the shown lanes where it lies (half a slot before the first or after the last).
export function slotOf(lane, window) {
  const at = window.lanes.findIndex((n) => n >= lane);
  if (at === -1) return window.lanes.length - 0.5;
  return window.lanes[at] === lane ? at : at - 0.5;
}

// The x of a lane in the window.
export const windowX = (lane, window) => laneX(0) + LANE_GAP * slotOf(lane, window);

// Where a row's dot stands: the slot of its lane, or, pinned, the nearest shown lane's slot and
// the side its own lane lies on (null when it is shown).
export function dotPlace(lane, window) {
  const slot = slotOf(lane, window);
  if (Number.isInteger(slot)) return { slot, beyond: null };
  if (slot < 0) return { slot: 0, beyond: 'left' };
  return { slot: Math.floor(slot), beyond: 'right' };
}

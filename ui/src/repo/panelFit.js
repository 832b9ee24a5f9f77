// The side panels' widths as shown. The stored widths hold while the middle column keeps room
// for the commit graph; in a narrower window (the smallest one, the help pane open, a large
// size) both side panels give way in proportion, down to floors below the splitters' own limits.
// The stored widths stay as the user left them.
export const MIDDLE_MIN = 400;
export const SIDE_FLOORS = { refs: 100, detail: 190 };
const SPLITTERS = 8;

export function fitPanels(widths, available) {
  const sum = widths.refs + widths.detail;
  const room = available - SPLITTERS - MIDDLE_MIN;
  if (!(available > 0) || room >= sum) return widths;
  const target = Math.max(room, SIDE_FLOORS.refs + SIDE_FLOORS.detail);
  const refs = Math.max(SIDE_FLOORS.refs, Math.floor((widths.refs * target) / sum));
  const detail = Math.max(SIDE_FLOORS.detail, target - refs);
  return { refs: target - detail, detail };
}

// The merge result model: one state per region (picks and the undone flag), the text each region
// renders into the result, the region statuses read from the result editor's slices, and the text
// written to the file. Pure functions over a conflict file's regions; states are never mutated.

export function sideLabels(file) {
  return { ours: file.ours?.label || 'ours', theirs: file.theirs?.label || 'theirs', base: 'base' };
}

export const initialStates = (regions) => regions.map(() => ({ picks: [], undone: false }));

export const paneLines = (region, side) => (region.kind === 'same' ? region.base : region[side]);

export function pickedSides(state) {
  const sides = [];
  for (const pick of state.picks) if (!sides.includes(pick.side)) sides.push(pick.side);
  return sides;
}

export const isOpen = (region, state) => region.kind === 'conflict' && state.picks.length === 0;

// The result's lines of a region, each with its origin.
export function regionLines(region, state) {
  const tagged = (lines, origin) => lines.map((text) => ({ text, origin }));
  switch (region.kind) {
    case 'same':
      return tagged(region.base, 'same');
    case 'both':
      return tagged(region.ours, 'both');
    case 'ours':
    case 'theirs':
      return state.undone ? tagged(region.base, 'base') : tagged(region[region.kind], region.kind);
    default:
      return pickedSides(state).flatMap((side) => {
        const lines = state.picks
          .filter((p) => p.side === side && p.line >= 0)
          .map((p) => p.line)
          .sort((a, b) => a - b);
        return lines.map((line) => ({ text: region[side][line], origin: side }));
      });
  }
}

export function renderRegion(region, state) {
  if (isOpen(region, state)) return '\n';
  return regionLines(region, state)
    .map((l) => `${l.text}\n`)
    .join('');
}

export function regionStatus(region, state, slice) {
  if (slice !== renderRegion(region, state)) return 'edited';
  if (region.kind === 'conflict') return isOpen(region, state) ? 'open' : 'picked';
  if (region.kind === 'ours' || region.kind === 'theirs') return 'auto';
  return 'unchanged';
}

export function lineCount(text) {
  if (text === '') return 0;
  const feeds = text.split('\n').length - 1;
  return text.endsWith('\n') ? feeds : feeds + 1;
}

// Origins of a region's lines in the result; null stands for the line of an open conflict.
export function lineOrigins(region, state, slice) {
  const status = regionStatus(region, state, slice);
  if (status === 'edited') return Array(lineCount(slice)).fill('edited');
  if (status === 'open') return [null];
  return regionLines(region, state).map((l) => l.origin);
}

export function regionHeight(region, slice) {
  const own = region.kind === 'same' ? region.base.length : Math.max(region.base.length, region.ours.length, region.theirs.length);
  const height = Math.max(own, lineCount(slice));
  return region.kind === 'same' ? height : Math.max(height, 1);
}

export function togglePick(state, side, line) {
  const has = state.picks.some((p) => p.side === side && p.line === line);
  const picks = has ? state.picks.filter((p) => !(p.side === side && p.line === line)) : [...state.picks, { side, line }];
  return { ...state, picks };
}

function fullSide(region, side) {
  const lines = region[side];
  return lines.length === 0 ? [{ side, line: -1 }] : lines.map((_, line) => ({ side, line }));
}

export function tickSide(region, state, side) {
  if (state.picks.some((p) => p.side === side)) return { ...state, picks: state.picks.filter((p) => p.side !== side) };
  return { ...state, picks: [...state.picks, ...fullSide(region, side)] };
}

export function isSideTicked(region, state, side) {
  const own = state.picks.filter((p) => p.side === side);
  const lines = region[side];
  if (lines.length === 0) return own.length > 0;
  return lines.every((_, line) => own.some((p) => p.line === line));
}

export function takeAll(regions, states, side) {
  return states.map((state, i) => (regions[i].kind === 'conflict' ? { ...state, picks: fullSide(regions[i], side) } : state));
}

export const toggleUndone = (state) => ({ ...state, undone: !state.undone });

export function startingSlices(regions, states, saved) {
  if (saved == null) return regions.map((r, i) => renderRegion(r, states[i]));
  const whole = saved !== '' && !saved.endsWith('\n') ? `${saved}\n` : saved;
  return regions.map((_, i) => (i === 0 ? whole : ''));
}

export function boundsOf(slices) {
  const bounds = [0];
  for (const slice of slices) bounds.push(bounds[bounds.length - 1] + slice.length);
  return bounds;
}

export const slicesOf = (text, bounds) => bounds.slice(0, -1).map((from, i) => text.slice(from, bounds[i + 1]));

// Region bounds after a change of the text. `mapPos(pos, assoc)` maps a position through the change
// (assoc -1 stays in front of text inserted there, 1 moves behind it); `length` is the new length.
export function mapBounds(bounds, mapPos, length) {
  return bounds.map((bound, i) => {
    if (i === 0) return 0;
    if (i === bounds.length - 1) return length;
    return mapPos(bound, bound === bounds[i - 1] ? 1 : -1);
  });
}

export function openCount(regions, states, slices) {
  return regions.filter((r, i) => regionStatus(r, states[i], slices[i]) === 'open').length;
}

function markers(region, labels) {
  const lines = [`<<<<<<< ${labels.ours}`, ...region.ours, '=======', ...region.theirs, `>>>>>>> ${labels.theirs}`];
  return lines.map((l) => `${l}\n`).join('');
}

export function resultText(regions, states, slices, labels, finalNewline) {
  const text = regions.map((r, i) => (regionStatus(r, states[i], slices[i]) === 'open' ? markers(r, labels) : slices[i])).join('');
  return !finalNewline && text.endsWith('\n') ? text.slice(0, -1) : text;
}

export const hasMarkerLines = (text) => /^(<{7}|={7}|>{7})( |$)/m.test(text);

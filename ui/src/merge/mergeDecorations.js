// What the four merge panes show over their text: the conflicts' header bars, the fillers that keep
// the panes aligned region by region, the line tints, and the result's origin marks. Each pane holds
// a decoration set and a gutter set that the merge view replaces through `setPaneMarks`.
import { RangeSet, StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, GutterMarker, WidgetType, gutter } from '@codemirror/view';
import { isOpen, isSideTicked, lineCount, lineOrigins, paneLines, pickedSides, regionHeight, regionStatus } from './mergeModel.js';

export const setPaneMarks = StateEffect.define();

export const paneMarks = StateField.define({
  create: () => ({ decorations: Decoration.none, gutter: RangeSet.empty }),
  update: (value, tr) => tr.effects.reduce((v, e) => (e.is(setPaneMarks) ? e.value : v), value),
  provide: (field) => EditorView.decorations.from(field, (v) => v.decorations),
});

class Marker extends GutterMarker {
  constructor(mark, title, action) {
    super();
    Object.assign(this, { mark, title, action });
  }
  eq(other) {
    return other.mark === this.mark && other.title === this.title && !other.action === !this.action;
  }
  toDOM() {
    const el = document.createElement(this.action ? 'button' : 'span');
    el.className = this.action ? 'merge-mark action' : 'merge-mark';
    el.textContent = this.mark;
    el.title = this.title;
    if (this.action) {
      el.type = 'button';
      el.addEventListener('mousedown', (e) => e.preventDefault());
      el.addEventListener('click', this.action);
    }
    return el;
  }
}

export const originGutter = gutter({ class: 'merge-origins', markers: (view) => view.state.field(paneMarks).gutter });

// A block widget drawn from a key; `build` makes its element.
class Block extends WidgetType {
  constructor(key, height, build) {
    super();
    Object.assign(this, { key, height, build });
  }
  eq(other) {
    return other.key === this.key;
  }
  get estimatedHeight() {
    return this.height;
  }
  toDOM() {
    const el = this.build();
    el.style.height = `${this.height}px`;
    return el;
  }
  ignoreEvent() {
    return true;
  }
}

class Placeholder extends WidgetType {
  eq() {
    return true;
  }
  toDOM() {
    const el = document.createElement('span');
    el.className = 'merge-placeholder';
    el.textContent = 'Open conflict: tick a side, click lines, or type here';
    return el;
  }
}

const el = (tag, className, text) => {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text != null) node.textContent = text;
  return node;
};

const button = (text, title, action) => {
  const b = el('button', 'merge-bar-button', text);
  b.type = 'button';
  if (title) b.title = title;
  b.addEventListener('mousedown', (e) => e.preventDefault());
  b.addEventListener('click', action);
  return b;
};

function filler(height, lineHeight, extra) {
  const key = `filler:${height}:${extra?.key ?? ''}`;
  return new Block(key, height * lineHeight, () => {
    const node = el('div', 'merge-filler');
    if (extra) node.append(extra.build());
    return node;
  });
}

function bar(key, lineHeight, tone, focused, build) {
  return new Block(`${key}:${tone}:${focused}`, lineHeight, () => {
    const node = el('div', `merge-bar ${tone}${focused ? ' focused' : ''}`);
    build(node);
    return node;
  });
}

const sideTone = (status) => (status === 'open' ? 'open' : status === 'edited' ? 'edited' : 'picked');

// Where each region's lines start in a side pane (one more entry: the line count).
export function paneStarts(regions, side) {
  const starts = [0];
  for (const r of regions) starts.push(starts[starts.length - 1] + paneLines(r, side).length);
  return starts;
}

export const paneText = (regions, side) => regions.flatMap((r) => paneLines(r, side)).join('\n');

// Places block widgets at line `line` (0-based) of the doc in order, or at its end past the last line.
function placer(doc) {
  let order = 0;
  return (line, widget) => {
    order += 1;
    if (line < doc.lines && doc.length > 0) return Decoration.widget({ widget, block: true, side: -100000 + order }).range(doc.line(line + 1).from);
    return Decoration.widget({ widget, block: true, side: order }).range(doc.length);
  };
}

// `m`: { regions, states, slices, labels, focused (conflict number), lineHeight, actions }.
export function sideMarks(doc, side, m) {
  const starts = paneStarts(m.regions, side);
  const place = placer(doc);
  const ranges = [];
  let n = 0;
  m.regions.forEach((region, i) => {
    const state = m.states[i];
    const lines = paneLines(region, side);
    const count = lines.length;
    if (region.kind === 'conflict') {
      n += 1;
      const number = n;
      const status = regionStatus(region, state, m.slices[i]);
      const sides = pickedSides(state);
      const label = m.labels[side];
      const ticked = isSideTicked(region, state, side);
      const place_ = sides.length > 1 && sides.includes(side) ? ` (${sides.indexOf(side) + 1} of ${sides.length})` : '';
      const text = `${count === 0 ? `Take ${label}: nothing` : `Take ${label}`}${place_}`;
      ranges.push(
        place(
          starts[i],
          bar(`side:${i}:${text}:${ticked}`, m.lineHeight, sideTone(status), number === m.focused, (node) => {
            const tick = el('label', 'merge-tick');
            const box = el('input');
            box.type = 'checkbox';
            box.checked = ticked;
            box.addEventListener('change', () => m.actions.tickSide(i, side));
            tick.append(box, document.createTextNode(` ${text}`));
            node.append(tick, el('span', 'merge-bar-tag', `Conflict ${number}`));
          }),
        ),
      );
      lines.forEach((_, k) => {
        const picked = state.picks.some((p) => p.side === side && p.line === k);
        const from = doc.line(starts[i] + k + 1).from;
        ranges.push(Decoration.line({ class: picked ? `merge-line-picked merge-${side}` : 'merge-line-conflict' }).range(from));
      });
    } else if (region.kind !== 'same' && (side === 'base' || region.kind === 'both' || region.kind === side)) {
      lines.forEach((_, k) => ranges.push(Decoration.line({ class: `merge-line-changed merge-${side}` }).range(doc.line(starts[i] + k + 1).from)));
    }
    const extra = regionHeight(region, m.slices[i]) - count;
    if (extra > 0) ranges.push(place(starts[i] + count, filler(extra, m.lineHeight)));
  });
  return { decorations: Decoration.set(ranges, true), gutter: RangeSet.empty };
}

const originMark = {
  ours: ['O', 'From ours'],
  theirs: ['T', 'From theirs'],
  both: ['=', 'Changed alike on both sides'],
  base: ['B', 'The base'],
  edited: ['✎', 'Edited by hand'],
};

function resultState(region, state, status, labels) {
  if (status === 'open') return 'open';
  if (status === 'edited') return 'edited by hand';
  return pickedSides(state)
    .map((s) => labels[s])
    .join(', then ');
}

export function resultMarks(doc, m) {
  const place = placer(doc);
  const ranges = [];
  const marks = [];
  let n = 0;
  m.regions.forEach((region, i) => {
    const state = m.states[i];
    const slice = m.slices[i];
    const status = regionStatus(region, state, slice);
    const from = m.bounds[i];
    const firstLine = doc.lineAt(Math.min(from, doc.length)).number - 1;
    const count = lineCount(slice);
    if (region.kind === 'conflict') {
      n += 1;
      const number = n;
      const tone = sideTone(status);
      const text = `Conflict ${number}: ${resultState(region, state, status, m.labels)}`;
      ranges.push(
        place(
          firstLine,
          bar(`result:${i}:${text}`, m.lineHeight, tone, number === m.focused, (node) => {
            node.append(el('span', 'merge-bar-text', text));
            if (status === 'edited') node.append(button('Reset to the ticks', null, () => m.actions.resetRegion(i)));
            else if (status === 'picked') node.append(button('Clear', 'Untick every side: the conflict is open again', () => m.actions.clearRegion(i)));
            node.append(el('span', 'merge-bar-tag', `Conflict ${number}`));
          }),
        ),
      );
    }
    const origins = lineOrigins(region, state, slice);
    for (let k = 0; k < count; k++) {
      const line = doc.line(firstLine + k + 1);
      const origin = origins[k] ?? null;
      const cls =
        status === 'edited'
          ? 'merge-line-edited'
          : status === 'open'
            ? 'merge-line-open'
            : status === 'picked'
              ? 'merge-line-settled'
              : status === 'auto'
                ? `merge-line-changed merge-${state.undone ? 'base' : region.kind}`
                : null;
      if (cls) ranges.push(Decoration.line({ class: cls }).range(line.from));
      if (status === 'open' && k === 0 && line.length === 0) ranges.push(Decoration.widget({ widget: new Placeholder(), side: 1 }).range(line.from));
      const [mark, title] = origin ? (originMark[origin] ?? []) : status === 'open' ? ['?', 'Open conflict'] : [];
      if (!mark) continue;
      let action = null;
      let shownTitle = title;
      if (k === 0 && status === 'edited') {
        action = () => m.actions.resetRegion(i);
        shownTitle = 'Edited by hand: click to drop the edit';
      } else if (k === 0 && status === 'auto') {
        action = () => m.actions.toggleUndone(i);
        shownTitle = state.undone ? 'The base, put back: click to take the change again' : 'Taken from one side: click to put the base back';
      }
      marks.push(new Marker(mark, shownTitle, action).range(line.from));
    }
    const extra = regionHeight(region, slice) - count;
    if (extra > 0) {
      const undoneEmpty = status === 'auto' && state.undone && count === 0;
      const label = m.labels[region.kind];
      const take = undoneEmpty ? { key: 'take', build: () => button(`↺ Take ${label}'s change`, 'Take the change again', () => m.actions.toggleUndone(i)) } : null;
      ranges.push(place(firstLine + count, filler(extra, m.lineHeight, take)));
    }
  });
  return { decorations: Decoration.set(ranges, true), gutter: RangeSet.of(marks, true) };
}

export { isOpen };

// How the commit graph's columns share its panel. The stored widths hold while the message keeps
// its 10rem; in a narrower panel the other columns give way one step at a time (a date without
// its time, then no SHA, a narrower branch column, no date, no author), so that no column is cut
// and the message stays readable at the smallest window and at large sizes.
import { lanesWidth } from './graphLayout.js';

export const MESSAGE_MIN = 160; // 10rem
// The narrowest each column can be with its heading whole (upper case at 0.72rem, padding, and
// the filter button of Author and Date).
export const HEADING_MIN = { refs: 96, graph: 52, author: 76, date: 64, sha: 44 };
export const DAY_DATE_WIDTH = 88;
const ORDER = ['refs', 'graph', 'message', 'author', 'date', 'sha'];

const giveWay = [
  (c) => ({ ...c, dateForm: 'day', date: Math.min(c.date, Math.max(DAY_DATE_WIDTH, HEADING_MIN.date)) }),
  (c) => ({ ...c, sha: null }),
  (c) => ({ ...c, refs: Math.min(c.refs, HEADING_MIN.refs) }),
  (c) => ({ ...c, date: null }),
  (c) => ({ ...c, author: null }),
];

const needed = (c) => MESSAGE_MIN + ['refs', 'graph', 'author', 'date', 'sha'].reduce((sum, k) => sum + (c[k] ?? 0), 0);

// A graph column without a stored width follows the lanes the rows in view draw, up to this share
// of the panel: a real history's lanes (a hundred and more where many topics merge) would
// otherwise take the list.
export const GRAPH_SHARE = 1 / 3;

function defaultGraph(laneCount, panel) {
  const cap = Math.max(HEADING_MIN.graph, Math.floor(panel * GRAPH_SHARE));
  return Math.min(Math.max(lanesWidth(laneCount), HEADING_MIN.graph), cap);
}

// At last the graph column itself narrows, down to its heading, so that the message keeps its
// 10rem whatever width was stored.
const narrowGraph = (panel) => (c) => ({ ...c, graph: Math.min(c.graph, Math.max(HEADING_MIN.graph, panel - (needed(c) - c.graph))) });

// The columns as drawn in a panel `panel` px wide: a width per column (null when it gives way),
// and the date's form, "full" or "day". A graph column without a stored width follows the lanes,
// never narrower than its heading nor wider than a third of the panel; lanes past the column's
// width are cut off at its edge.
export function fitColumns(widths, laneCount, panel) {
  let columns = {
    refs: widths.refs,
    graph: widths.graph ?? defaultGraph(laneCount, panel),
    author: widths.author,
    date: widths.date,
    sha: widths.sha,
    dateForm: 'full',
  };
  for (const step of [...giveWay, narrowGraph(panel)]) {
    if (needed(columns) <= panel) break;
    columns = step(columns);
  }
  return columns;
}

// The grid of the header and of every row: the columns still shown, the message taking the rest.
export function columnTemplate(columns) {
  return ORDER.filter((k) => k === 'message' || columns[k] != null)
    .map((k) => (k === 'message' ? 'minmax(10rem, 1fr)' : `${columns[k]}px`))
    .join(' ');
}

export const hiddenColumns = (columns) => ['author', 'date', 'sha'].filter((k) => columns[k] == null);

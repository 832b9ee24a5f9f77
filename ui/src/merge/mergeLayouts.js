// The merge view's layouts: the grid of panes of each preset, with and without the base.
export const presets = ['classic', 'grid', 'sided', 'stacked'];
export const presetNames = { classic: 'Classic', grid: 'Grid', sided: 'Sided', stacked: 'Stacked' };

const areas = {
  'classic:nobase': [['ours', 'theirs'], ['result', 'result']],
  'classic:base': [['ours', 'base', 'theirs'], ['result', 'result', 'result']],
  'grid:nobase': [['ours', 'theirs'], ['result', 'result']],
  'grid:base': [['ours', 'theirs'], ['base', 'result']],
  'sided:nobase': [['ours', 'theirs', 'result']],
  'sided:base': [['ours', 'base', 'theirs', 'result']],
  'stacked:nobase': [['ours'], ['theirs'], ['result']],
  'stacked:base': [['ours'], ['base'], ['theirs'], ['result']],
};

export const layoutKey = (preset, showBase) => `${preset}:${showBase ? 'base' : 'nobase'}`;
export const layoutAreas = (key) => areas[key];
export const nextPreset = (preset) => presets[(presets.indexOf(preset) + 1) % presets.length];

const equal = (n) => Array(n).fill(1 / n);

// The fractions of the columns and rows: the stored ones when their counts match.
export function layoutFractions(key, sizes) {
  const grid = areas[key];
  const stored = sizes[key];
  const cols = grid[0].length;
  const rows = grid.length;
  return {
    cols: stored?.cols.length === cols ? stored.cols : equal(cols),
    rows: stored?.rows.length === rows ? stored.rows : equal(rows),
  };
}

// The splitters: one per inner boundary, spanning the rows (or columns) where the panes on its two
// sides differ.
export function splitters(key) {
  const grid = areas[key];
  const found = [];
  for (let c = 1; c < grid[0].length; c++) {
    const differ = grid.map((row, r) => (row[c - 1] !== row[c] ? r : -1)).filter((r) => r >= 0);
    if (differ.length) found.push({ axis: 'cols', index: c, from: differ[0], to: differ[differ.length - 1] });
  }
  for (let r = 1; r < grid.length; r++) {
    const differ = grid[r].map((name, c) => (grid[r - 1][c] !== name ? c : -1)).filter((c) => c >= 0);
    if (differ.length) found.push({ axis: 'rows', index: r, from: differ[0], to: differ[differ.length - 1] });
  }
  return found;
}

// The fractions after dragging boundary `index` by `travel` (a share of the grid's size).
export function dragFractions(fractions, index, travel) {
  const next = [...fractions];
  const sum = fractions[index - 1] + fractions[index];
  const before = Math.min(Math.max(fractions[index - 1] + travel, 0.08), sum - 0.08);
  next[index - 1] = before;
  next[index] = sum - before;
  return next;
}

import { describe, expect, it } from 'vitest';
import { HEADING_MIN, MESSAGE_MIN, columnTemplate, fitColumns, hiddenColumns } from '@/repo/graphColumns.js';
import { SIDE_FLOORS, fitPanels } from '@/repo/panelFit.js';

const stored = { refs: 150, graph: null, author: 128, date: 124, sha: 64 };
const sum = (c) => ['refs', 'graph', 'author', 'date', 'sha'].reduce((n, k) => n + (c[k] ?? 0), 0);

describe('graph columns', () => {
  it('give way in order, a shorter date first, so that the message keeps its 10rem', () => {
    const cases = [
      // panel width, lanes, the columns expected (null: given way), the date's form
      { panel: 2000, lanes: 3, want: { refs: 150, graph: 72, author: 128, date: 124, sha: 64 }, form: 'full' },
      { panel: 670, lanes: 3, want: { refs: 150, graph: 72, author: 128, date: 88, sha: 64 }, form: 'day' },
      { panel: 600, lanes: 3, want: { refs: 150, graph: 72, author: 128, date: 88, sha: null }, form: 'day' },
      { panel: 550, lanes: 3, want: { refs: 96, graph: 72, author: 128, date: 88, sha: null }, form: 'day' },
      { panel: 460, lanes: 3, want: { refs: 96, graph: 72, author: 128, date: null, sha: null }, form: 'day' },
      { panel: 330, lanes: 3, want: { refs: 96, graph: 72, author: null, date: null, sha: null }, form: 'day' },
    ];
    for (const c of cases) {
      const fitted = fitColumns(stored, c.lanes, c.panel);
      expect(fitted).toEqual({ ...c.want, dateForm: c.form });
      expect(sum(fitted) + MESSAGE_MIN <= c.panel).toBe(true);
    }
  });

  it('keep the graph column no narrower than its heading when it follows the lanes', () => {
    expect(fitColumns(stored, 1, 2000).graph).toBe(HEADING_MIN.graph);
    expect(fitColumns({ ...stored, graph: 40 }, 1, 2000).graph).toBe(40);
  });

  it('cap the lanes at a third of the panel by default, and narrow a stored graph before the message', () => {
    const cases = [
      // stored graph width, lanes, panel, the graph column expected
      { graph: null, lanes: 150, panel: 1200, want: 400 },
      { graph: null, lanes: 150, panel: 120, want: HEADING_MIN.graph },
      { graph: null, lanes: 4, panel: 1200, want: 94 },
      { graph: 700, lanes: 150, panel: 1200, want: 700 },
      { graph: 700, lanes: 150, panel: 900, want: 900 - MESSAGE_MIN - 96 }, // the other columns gave way first
      { graph: 700, lanes: 150, panel: 300, want: HEADING_MIN.graph },
    ];
    for (const c of cases) {
      const fitted = fitColumns({ ...stored, graph: c.graph }, c.lanes, c.panel);
      expect(fitted.graph, JSON.stringify(c)).toBe(c.want);
      if (c.want > HEADING_MIN.graph) expect(sum(fitted) + MESSAGE_MIN).toBeLessThanOrEqual(c.panel);
    }
  });

  it('leave the grid no track for a column that gave way', () => {
    const fitted = fitColumns(stored, 3, 460);
    expect(columnTemplate(fitted)).toBe('96px 72px minmax(10rem, 1fr) 128px');
    expect(hiddenColumns(fitted)).toEqual(['date', 'sha']);
    expect(columnTemplate(fitColumns(stored, 3, 2000))).toBe('150px 72px minmax(10rem, 1fr) 128px 124px 64px');
  });
});

describe('panel widths', () => {
  it('keep the stored ones while the middle has room, and give way in proportion down to their floors', () => {
    const widths = { refs: 280, detail: 400 };
    expect(fitPanels(widths, 1280)).toEqual(widths);
    expect(fitPanels(widths, 0)).toEqual(widths);
    const narrow = fitPanels(widths, 900);
    expect(narrow.refs + narrow.detail).toBe(900 - 8 - 400);
    expect(narrow.refs / narrow.detail).toBeCloseTo(280 / 400, 1);
    expect(fitPanels(widths, 520)).toEqual(SIDE_FLOORS);
  });
});

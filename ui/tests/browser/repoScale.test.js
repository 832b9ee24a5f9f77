// The repository view at scale, in headless Chromium against the real back end: a history of a
// million commits brought to its end and back, with only the pages in view asked for and few rows
// kept; a history whose merges open 161 lanes, where the message and author stay in view and
// every drawn row's dot lies inside the graph column from the top to the end; and a repository
// with 2,000 branches that draws only the branch rows in view and keeps the detail panel's
// buttons few. What is asserted is what is drawn, asked for and kept, never a
// duration: the costs are measured in bench/.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium } from './support/browser.js';
import { makeBareLine, makeFanOut, makeManyBranches, makePassingLanes } from './support/gitFixtures.js';
import { installHostBridge } from './support/hostBridge.js';
import { hostInvoke, hostProgram } from './support/hostProcess.js';
import { startBrowserStack, stopBrowserStack } from './support/browserStack.js';
import { screenshotThemes } from './support/themeScreenshots.js';
import { makeWorkProfile } from './support/workProfile.js';

const program = hostProgram();
const chromiumPath = findChromium();
const skip = !program ? 'morvik-test-host is not built: browser tests skipped' : !chromiumPath ? 'no chromium on PATH: browser tests skipped' : false;
const screenshots = process.env.MORVIK_SCREENSHOTS ?? join(tmpdir(), 'morvik-ui-screenshots');

const HISTORY = 1_000_000;
const PAGE = 500;

// Keeps the `skip` of every commit_log the page sends.
function recordLogPages() {
  const original = window.fetch;
  window.__LOG_SKIPS__ = [];
  window.fetch = (url, init) => {
    if (String(url).endsWith('/invoke/commit_log')) window.__LOG_SKIPS__.push(JSON.parse(init.body).skip);
    return original(url, init);
  };
}

describe('repository view at scale', { skip }, () => {
  let host;
  let dist;
  let pages;
  let browser;
  let folder;
  let profile;
  let manyId;

  before(async () => {
    ({ dist, host, pages, browser } = await startBrowserStack(program, chromiumPath));
    folder = mkdtempSync(join(tmpdir(), 'morvik-ui-scale-'));
    profile = await makeWorkProfile(host);
    manyId = await addRepository(makeManyBranches(join(folder, 'many', 'app')));
    mkdirSync(screenshots, { recursive: true });
  });

  after(async () => {
    await stopBrowserStack({ browser, pages, host, dist });
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  async function addRepository(path) {
    const library = await hostInvoke(host, 'add_repository', { profileId: profile.id, projectId: null, path });
    return library.repos.find((r) => r.path === path).id;
  }

  async function newPage({ width = 1280, height = 800 } = {}) {
    const context = await browser.newContext({ viewport: { width, height } });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.addInitScript(installHostBridge, null);
    await page.addInitScript(recordLogPages);
    await page.goto(pages.url);
    await page.getByRole('heading', { name: 'Morvik', level: 1 }).waitFor();
    return { page, context, problems };
  }

  const graphState = (page) =>
    page.evaluate(() => {
      const list = document.querySelector('[aria-label="Commits"]');
      return { kept: Number(list.dataset.rowsKept), drawn: list.querySelectorAll('.commit-row').length, height: list.clientHeight };
    });

  test('a million commits: the last row at once, the root drawn, back to the top, few rows kept', async () => {
    const long = await makeBareLine(join(folder, 'million'), HISTORY);
    const id = await addRepository(long);
    const { page, context, problems } = await newPage({ width: 1280, height: 800 });
    await page.evaluate((route) => (location.hash = route), `#/repo/${id}`);
    const list = page.getByRole('listbox', { name: 'Commits' });
    const row = (n) => list.locator('.commit-row').filter({ has: page.locator('.summary', { hasText: new RegExp(`^Commit ${n}$`) }) });
    await row(HISTORY).waitFor();
    // A bound that holds whatever was visited: the pages around the view and the selection's.
    const bound = 4 * PAGE;
    const checkKept = async (where) => {
      const state = await graphState(page);
      assert.ok(state.kept <= bound, `${where}: ${state.kept} rows kept`);
      assert.ok(state.drawn <= Math.ceil(state.height / 28) + 24 + 1, `${where}: ${state.drawn} rows drawn`);
    };
    await checkKept('at the top');

    // The scroll range holds every row: its end shows the root commit, read in one page.
    const asked = await page.evaluate(() => window.__LOG_SKIPS__.length);
    await list.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await row(1).waitFor();
    await row(1).locator('circle.node').waitFor();
    const skips = await page.evaluate((from) => window.__LOG_SKIPS__.slice(from), asked);
    assert.deepEqual(skips, [HISTORY - PAGE]);
    await checkKept('at the end');
    await screenshotThemes(page, screenshots, 'graph-history-end');

    // The arrow keys move from the root by position.
    await row(1).click();
    await list.press('ArrowUp');
    await page.getByRole('region', { name: 'Commit detail' }).getByRole('heading', { name: 'Commit 2' }).waitFor();

    // The middle, and back to the top: the pages passed over are never asked for.
    await list.evaluate((el) => (el.scrollTop = (el.scrollHeight - el.clientHeight) / 2));
    await list.locator('.commit-row .summary', { hasText: /^Commit 50\d{4}$|^Commit 49\d{4}$/ }).first().waitFor();
    await checkKept('in the middle');
    await list.evaluate((el) => (el.scrollTop = 0));
    await row(HISTORY).waitFor();
    await checkKept('back at the top');
    const all = await page.evaluate(() => window.__LOG_SKIPS__);
    assert.ok(all.length <= 12, `asked for ${all.length} pages: ${all.join(', ')}`);
    assert.deepEqual(problems, []);
    await context.close();
  });

  // Where each drawn row's dot lies against the graph column, and which rows have their dot
  // pinned to an edge with a cut mark.
  const dotsAgainstColumn = (list) =>
    list.evaluate((el) => {
      const column = [...el.querySelectorAll('.graph-heading')][1].getBoundingClientRect();
      return [...el.querySelectorAll('.commit-row')].map((row) => {
        const dot = row.querySelector('circle.node')?.getBoundingClientRect();
        return {
          summary: row.querySelector('.summary').textContent,
          inside: Boolean(dot) && dot.width > 0 && dot.left >= column.left - 1 && dot.right <= column.right + 1,
          pinned: Boolean(row.querySelector('.clip-mark')),
        };
      });
    });

  test('a history of 161 lanes leaves the message and the other columns in view, every dot inside the graph column', async () => {
    const id = await addRepository(makeFanOut(join(folder, 'fan'), 160));
    const { page, context, problems } = await newPage({ width: 1280, height: 800 });
    await page.evaluate((route) => (location.hash = route), `#/repo/${id}`);
    const list = page.getByRole('listbox', { name: 'Commits' });
    await list.getByRole('option').filter({ hasText: 'Merge topic 160' }).waitFor();
    const boxes = await list.evaluate((el) => {
      const box = (node) => node.getBoundingClientRect();
      const shown = [...el.querySelectorAll('.graph-heading')].filter((h) => getComputedStyle(h).display !== 'none');
      const headings = Object.fromEntries(shown.map((h) => [h.querySelector('.heading-label').textContent, box(h)]));
      const row = el.querySelector('.commit-row');
      return { list: box(el), headings, summary: box(row.querySelector('.summary')), lanes: box(row.querySelector('.lanes')) };
    });
    await screenshotThemes(page, screenshots, 'graph-many-lanes');
    // The columns that give way to a narrow panel may go; none is pushed out of it.
    assert.ok(boxes.headings.Message && boxes.headings.Author, `headings shown: ${Object.keys(boxes.headings).join(', ')}`);
    for (const [name, heading] of Object.entries(boxes.headings)) assert.ok(heading.right <= boxes.list.right + 1 && heading.width > 0, `${name} is in view`);
    assert.ok(boxes.lanes.width <= boxes.list.width / 3 + 1, `the lanes take ${boxes.lanes.width} of ${boxes.list.width} px`);
    assert.ok(boxes.summary.width >= 160, 'the message keeps its 10rem');

    // At the top (the merges), in the middle (the newest topics below them, one lane each) and at
    // the end (the oldest topics, on the last lanes, and the root back on the first): every drawn
    // row's dot lies inside the column, in its own lane where the window holds it.
    const bySummary = (text) => list.locator('.commit-row').filter({ has: page.locator('.summary', { hasText: new RegExp(`^${text}$`) }) });
    const places = [
      { name: 'top', scroll: 0, shown: 'Merge topic 160' },
      { name: 'middle', scroll: 26 + 28 * 150, shown: 'Topic 150' },
      { name: 'end', scroll: 1e9, shown: 'Root' },
    ];
    for (const place of places) {
      await list.evaluate((el, top) => (el.scrollTop = top), place.scroll);
      await bySummary(place.shown).waitFor();
      const dots = await dotsAgainstColumn(list);
      assert.ok(dots.length > 20, `${place.name}: ${dots.length} rows drawn`);
      const outside = dots.filter((d) => !d.inside).map((d) => d.summary);
      assert.deepEqual(outside, [], `${place.name}: dots outside the graph column`);
      // The window follows the rows: most rows in view have their dot in its own lane.
      assert.ok(dots.filter((d) => !d.pinned).length >= 8, `${place.name}: ${dots.filter((d) => d.pinned).length} of ${dots.length} pinned`);
      await screenshotThemes(page, screenshots, `graph-many-lanes-${place.name}`);
    }
    // Below the newest merges the window holds lane 0 and the lanes next to it; the topics further
    // right are pinned to its edge, with the cut mark.
    await list.evaluate((el) => (el.scrollTop = 26 + 28 * 150));
    await bySummary('Topic 150').locator('.clip-mark').waitFor();
    await bySummary('Merge topic 1').locator('circle.node').waitFor();
    assert.equal(await bySummary('Merge topic 1').locator('.clip-mark').count(), 0);
    assert.deepEqual(problems, []);
    await context.close();
  });

  // The rows wholly in view below the header: each one's summary, whether its dot is pinned, and
  // the lane it stands in (from the dot's place in the column).
  const rowsInView = (list) =>
    list.evaluate((el) => {
      const view = el.getBoundingClientRect();
      const top = view.top + el.querySelector('.graph-header').getBoundingClientRect().height;
      return [...el.querySelectorAll('.commit-row')]
        .filter((row) => {
          const box = row.getBoundingClientRect();
          return box.top >= top - 1 && box.bottom <= view.bottom + 1;
        })
        .map((row) => {
          const dot = row.querySelector('circle.node');
          return { summary: row.querySelector('.summary').textContent, lane: Number(dot.dataset.lane), x: Number(dot.getAttribute('cx')), pinned: Boolean(row.querySelector('.clip-mark')) };
        });
    });
  const graphColumnWidth = (list) => list.evaluate((el) => [...el.querySelectorAll('.graph-heading')][1].getBoundingClientRect().width);

  test('lanes that only pass through give way to the lanes with a dot in view, and the column is sized by the rows in view', async () => {
    const id = await addRepository(makePassingLanes(join(folder, 'passing'), 30));
    const { page, context, problems } = await newPage({ width: 1280, height: 800 });
    await page.evaluate((route) => (location.hash = route), `#/repo/${id}`);
    const list = page.getByRole('listbox', { name: 'Commits' });
    await list.getByRole('option').filter({ hasText: 'Merge topic 30' }).waitFor();
    const topWidth = await graphColumnWidth(list);

    // Main's and the feature's commits alternate, 30 topic lanes between them: every row in view
    // has its dot in its own lane, one x per lane.
    await list.evaluate((el) => (el.scrollTop = 26 + 28 * 45));
    await list.getByRole('option').filter({ hasText: 'Feature 15' }).waitFor();
    const rows = await rowsInView(list);
    assert.ok(rows.length > 20 && rows.some((r) => r.summary.startsWith('Feature')) && rows.some((r) => r.summary.startsWith('Main')), rows.map((r) => r.summary).join(', '));
    assert.deepEqual(rows.filter((r) => r.pinned).map((r) => r.summary), [], 'pinned dots');
    const xs = new Map(rows.map((r) => [r.lane, r.x]));
    for (const r of rows) assert.equal(r.x, xs.get(r.lane), `${r.summary} stands in its lane`);
    assert.equal(new Set(xs.values()).size, xs.size, 'one x per lane');
    await screenshotThemes(page, screenshots, 'graph-passing-lanes');

    // At the root the rows in view draw one lane: the column is as narrow as its heading.
    await list.evaluate((el) => (el.scrollTop = 1e9));
    await list.getByRole('option').filter({ hasText: 'Root' }).waitFor();
    const endWidth = await graphColumnWidth(list);
    assert.ok(endWidth < topWidth && endWidth <= 53, `the column is ${endWidth} px at the root, ${topWidth} px at the top`);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('the refs panel draws only the branch rows in view and brings a highlighted one into it', async () => {
    const { page, context, problems } = await newPage();
    await page.evaluate((route) => (location.hash = route), `#/repo/${manyId}`);
    const refs = page.getByRole('navigation', { name: 'Branches and lists' });
    await refs.getByRole('region', { name: 'Branches' }).getByText('2031').waitFor();
    const panelHeight = await refs.evaluate((el) => el.clientHeight);
    const drawn = () => refs.locator('.branch-row').count();
    assert.ok((await drawn()) <= Math.ceil(panelHeight / 24) + 12 + 1, `drew ${await drawn()} branch rows`);

    // A commit far down the list of branches: its row in the panel comes into view, selected.
    const graph = page.getByRole('listbox', { name: 'Commits' });
    await graph.evaluate((el) => (el.scrollTop = 26 + 28 * 400));
    await graph.getByRole('option').filter({ hasText: 'Commit 2100' }).click();
    const row = refs.locator('.branch-row[data-branch="topic/2100a"]');
    await row.waitFor();
    assert.match(await row.getAttribute('class'), /selected/);
    const inView = await row.evaluate((el) => {
      const box = el.getBoundingClientRect();
      const panel = el.closest('nav').getBoundingClientRect();
      return box.top >= panel.top && box.bottom <= panel.bottom;
    });
    assert.ok(inView, 'the highlighted branch row is in view');
    assert.ok((await drawn()) <= Math.ceil(panelHeight / 24) + 24 + 1, `drew ${await drawn()} branch rows`);
    await screenshotThemes(page, screenshots, 'refs-many-branches');

    // The scroll range holds every row: the last one can be reached.
    await refs.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await refs.locator('.ref-row.tag-row, .ref-row.branch-row').last().waitFor();
    await refs.getByRole('region', { name: 'Branches' }).locator('.branch-row[data-branch="topic/2499b"]').waitFor();
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a commit on 31 branches shows four "Check out" buttons and "and 26 more"', async () => {
    const { page, context, problems } = await newPage();
    await page.evaluate((route) => (location.hash = route), `#/repo/${manyId}`);
    const detail = page.getByRole('region', { name: 'Commit detail' });
    await detail.getByRole('heading', { name: 'Commit 2500' }).waitFor();
    const buttons = detail.getByRole('button', { name: /^Check out (?!commit)/ });
    assert.deepEqual(await buttons.allTextContents().then((t) => t.map((x) => x.trim())), ['Check out many/0001', 'Check out many/0002', 'Check out many/0003', 'Check out many/0004']);
    await detail.getByText('and 26 more').waitFor();
    await detail.getByRole('button', { name: 'Check out commit' }).waitFor();
    await screenshotThemes(page, screenshots, 'detail-many-branches');
    assert.deepEqual(problems, []);
    await context.close();
  });
});

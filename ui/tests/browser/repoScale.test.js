// The repository view at scale, in headless Chromium against the real back end: a history of
// 100,000 commits scrolled to its end, where a page of rows must cost the front end no more late
// than early on; and a repository with 2,000 branches, which must open about as fast as the back
// end reads it, draw only the branch rows in view, and keep the detail panel's buttons few.
// Costs are compared as ratios within one run, never against a fixed duration.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium } from './support/browser.js';
import { commitFile, git, gitEnv, makeLongHistory } from './support/gitFixtures.js';
import { installHostBridge } from './support/hostBridge.js';
import { hostInvoke, hostProgram } from './support/hostProcess.js';
import { startBrowserStack, stopBrowserStack } from './support/browserStack.js';
import { screenshotThemes } from './support/themeScreenshots.js';
import { makeWorkProfile } from './support/workProfile.js';

const program = hostProgram();
const chromiumPath = findChromium();
const skip = !program ? 'morvik-test-host is not built: browser tests skipped' : !chromiumPath ? 'no chromium on PATH: browser tests skipped' : false;
const screenshots = process.env.MORVIK_SCREENSHOTS ?? join(tmpdir(), 'morvik-ui-screenshots');

const HISTORY = 100_000;
const PAGE_WINDOW = 20;
const pad = (n) => String(n).padStart(4, '0');

// Two branches on each of the 1,000 commits below the newest, every other one also on origin,
// and 30 more on the newest commit beside main: 2,031 branches.
function makeManyBranches(repo) {
  const count = 2500;
  const topics = (i) => (i >= count - 1000 && i < count ? [`topic/${pad(i)}a`, `topic/${pad(i)}b`] : null);
  const many = () => Array.from({ length: 30 }, (_, k) => `many/${pad(k + 1)}`);
  makeLongHistory(repo, count, { branches: (i) => (i === count ? many() : topics(i)) });
  git(repo, 'remote', 'add', 'origin', join(repo, '..', 'origin.git'));
  const refs = git(repo, 'for-each-ref', '--format=%(objectname) %(refname:short)', 'refs/heads/topic', 'refs/heads/main').split('\n');
  const updates = refs.filter((_, i) => i % 2 === 0).map((line) => {
    const [id, name] = line.split(' ');
    return `create refs/remotes/origin/${name} ${id}\n`;
  });
  execFileSync('git', ['update-ref', '--stdin'], { cwd: repo, env: gitEnv, input: updates.join('') });
  return repo;
}

// Times every command the page sends, from the request to the whole answer read.
function recordCommands() {
  const original = window.fetch;
  window.__COMMANDS__ = [];
  window.fetch = async (url, init) => {
    const start = performance.now();
    const response = await original(url, init);
    const body = await response.text();
    window.__COMMANDS__.push({ command: String(url).split('/invoke/')[1] ?? '', start, end: performance.now() });
    return new Response(body, { status: response.status, headers: response.headers });
  };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

describe('repository view at scale', { skip }, () => {
  let host;
  let dist;
  let pages;
  let browser;
  let folder;
  let profile;
  let smallId;
  let manyId;

  before(async () => {
    ({ dist, host, pages, browser } = await startBrowserStack(program, chromiumPath));
    folder = mkdtempSync(join(tmpdir(), 'morvik-ui-scale-'));
    profile = await makeWorkProfile(host);
    const small = join(folder, 'small');
    mkdirSync(small);
    git(small, 'init', '-q', '-b', 'main');
    commitFile(small, 'README.md', 'hello\n', 'Start');
    smallId = await addRepository(small);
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
    await page.addInitScript(recordCommands);
    await page.goto(pages.url);
    await page.getByRole('heading', { name: 'Morvik', level: 1 }).waitFor();
    return { page, context, problems };
  }

  // From the route's change to the drawn commit row of `summary`, and how long open_repository
  // took.
  const timeOpening = (page, id, summary) =>
    page.evaluate(
      ({ route, summary }) =>
        new Promise((done) => {
          const from = window.__COMMANDS__.length;
          const start = performance.now();
          const shown = () => [...document.querySelectorAll('.commit-row .summary')].some((el) => el.textContent === summary);
          const observer = new MutationObserver(() => {
            if (!shown()) return;
            observer.disconnect();
            requestAnimationFrame(() => {
              const open = window.__COMMANDS__.slice(from).find((c) => c.command === 'open_repository');
              done({ total: performance.now() - start, backend: open.end - open.start });
            });
          });
          observer.observe(document.body, { childList: true, subtree: true });
          location.hash = route;
        }),
      { route: `#/repo/${id}`, summary },
    );

  // Scrolls the graph to its end and waits for the next page's rows: the whole time, the time
  // of the page's commit_log, and whether more can load.
  const timeNextPage = (page) =>
    page.evaluate(async () => {
      const list = document.querySelector('[aria-label="Commits"]');
      const yieldOnce = () => new Promise((r) => setTimeout(r, 0));
      const from = window.__COMMANDS__.length;
      const before = list.scrollHeight;
      const start = performance.now();
      list.scrollTop = list.scrollHeight;
      while (list.scrollHeight <= before) await yieldOnce();
      const total = performance.now() - start;
      const call = window.__COMMANDS__.slice(from).find((c) => c.command === 'commit_log');
      return { total, backend: call.end - call.start, more: Boolean(document.querySelector('.loading-more')) };
    });

  test('scrolling 100,000 commits to the end: a late page costs the front end no more than an early one', async () => {
    const long = makeLongHistory(join(folder, 'long'), HISTORY);
    const id = await addRepository(long);
    const { page, context, problems } = await newPage({ width: 1280, height: 800 });
    await page.evaluate((route) => (location.hash = route), `#/repo/${id}`);
    await page.getByRole('option').filter({ hasText: `Commit ${HISTORY}` }).waitFor();

    const costs = [];
    for (let more = true; more; ) {
      const page_ = await timeNextPage(page);
      costs.push(page_.total - page_.backend);
      more = page_.more;
    }
    assert.equal(costs.length, HISTORY / 500 - 1);
    const list = page.getByRole('listbox', { name: 'Commits' });
    await list.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await list.locator('.commit-row .summary', { hasText: /^Commit 1$/ }).waitFor();
    const height = await list.evaluate((el) => el.clientHeight);
    assert.ok((await page.locator('.commit-row').count()) <= Math.ceil(height / 28) + 24 + 1);
    await screenshotThemes(page, screenshots, 'graph-history-end');

    // Medians of windows of pages, so that a garbage collection or a busy machine does not decide.
    const windows = [];
    for (let at = 0; at + PAGE_WINDOW <= costs.length; at += PAGE_WINDOW) windows.push(median(costs.slice(at, at + PAGE_WINDOW)));
    const ratios = windows.map((cost) => cost / windows[0]);
    console.log(`front-end cost per page, medians of ${PAGE_WINDOW} (ms): ${windows.map((w) => w.toFixed(1)).join(', ')}`);
    assert.ok(Math.max(...ratios) <= 1.5, `later pages cost up to ${Math.max(...ratios).toFixed(2)}× the first ones`);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a repository with 2,000 branches opens and switches within 1.5× its open_repository time plus one render', async () => {
    const { page, context, problems } = await newPage();
    const home = async () => {
      await page.evaluate(() => (location.hash = '#/'));
      await page.getByRole('heading', { name: 'Morvik', level: 1 }).waitFor();
    };
    // Once each first, so that neither pays for loading the view's code.
    const small = () => timeOpening(page, smallId, 'Start');
    const many = () => timeOpening(page, manyId, 'Commit 2500');
    for (const open of [small, many]) {
      await open();
      await home();
    }
    // Three rounds, each measure taken as its median: what the front end adds beyond 1.5 times
    // open_repository, against what a small repository's whole opening takes.
    const rounds = [];
    for (let round = 0; round < 3; round++) {
      await home();
      const render = await small();
      await home();
      const opened = await many();
      await small();
      const switched = await many();
      rounds.push({ render: render.total, opened, switched });
    }
    const beyond = (which) => median(rounds.map((r) => r[which].total - 1.5 * r[which].backend));
    const render = median(rounds.map((r) => r.render));
    const shown = (which) => rounds.map((r) => `${r[which].total.toFixed(0)} (${r[which].backend.toFixed(0)})`).join(', ');
    console.log(`one render: ${rounds.map((r) => r.render.toFixed(0)).join(', ')} ms; opening (open_repository): ${shown('opened')} ms; switching: ${shown('switched')} ms`);
    assert.ok(beyond('opened') <= render, `opening added ${beyond('opened').toFixed(0)} ms beyond 1.5× open_repository; one render takes ${render.toFixed(0)} ms`);
    assert.ok(beyond('switched') <= render, `switching added ${beyond('switched').toFixed(0)} ms beyond 1.5× open_repository; one render takes ${render.toFixed(0)} ms`);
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

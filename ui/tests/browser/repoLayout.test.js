// The repository view fitted to the window, in headless Chromium against the real back end: the
// graph's columns and message inside their panel at the opening and the smallest window size,
// with and without the help pane and at 150 %, the columns giving way in order; the filter
// bar's fields; the merge view's toolbar on one line beside the conflicted file's row; a disabled
// ticked box in both themes. Screenshots of each.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium } from './support/browser.js';
import { commitFile, git } from './support/gitFixtures.js';
import { installHostBridge } from './support/hostBridge.js';
import { hostInvoke, hostProgram } from './support/hostProcess.js';
import { startBrowserStack, stopBrowserStack } from './support/browserStack.js';
import { screenshotThemes } from './support/themeScreenshots.js';
import { makeWorkProfile } from './support/workProfile.js';

const program = hostProgram();
const chromiumPath = findChromium();
const skip = !program ? 'morvik-test-host is not built: browser tests skipped' : !chromiumPath ? 'no chromium on PATH: browser tests skipped' : false;
const screenshots = process.env.MORVIK_SCREENSHOTS ?? join(tmpdir(), 'morvik-ui-screenshots');

// Three lanes (main and two branches merged in), tags, a long summary, an uncommitted file.
function makeGraphFixture(folder) {
  const repo = join(folder, 'graph');
  git(folder, 'init', '-q', '-b', 'main', repo);
  commitFile(repo, 'README.md', 'hello\n', 'Start the app');
  git(repo, 'tag', 'v1.0');
  for (const branch of ['feature/login', 'fix/typos']) {
    git(repo, 'checkout', '-q', '-b', branch, 'main');
    commitFile(repo, `${branch.replace('/', '-')}.txt`, `${branch}\n`, `Work on ${branch}`);
  }
  git(repo, 'checkout', '-q', 'main');
  commitFile(repo, 'main.txt', 'main\n', 'A commit on main with a summary long enough to be cut at the end of its column');
  git(repo, 'merge', '-q', '--no-ff', '-m', 'Merge feature/login', 'feature/login');
  git(repo, 'merge', '-q', '--no-ff', '-m', 'Merge fix/typos', 'fix/typos');
  writeFileSync(join(repo, 'draft.txt'), 'draft\n');
  return repo;
}

// A merge stopped on two conflicting edits of one file.
function makeConflictFixture(folder) {
  const repo = join(folder, 'conflict');
  git(folder, 'init', '-q', '-b', 'main', repo);
  commitFile(repo, 'notes.txt', 'one\ntwo\nthree\nfour\nfive\n', 'Start the notes');
  git(repo, 'checkout', '-q', '-b', 'feature');
  commitFile(repo, 'notes.txt', 'one\nTWO (feature)\nthree\nfour\nFIVE (feature)\n', 'Shout on feature');
  git(repo, 'checkout', '-q', 'main');
  commitFile(repo, 'notes.txt', 'one\ntwo (main)\nthree\nfour\nfive (main)\n', 'Mark on main');
  try {
    git(repo, 'merge', '-q', 'feature');
  } catch {
    // The conflict is the point.
  }
  return repo;
}

// Whether each box lies inside the other's horizontal span (1 px of rounding allowed).
const inside = (inner, outer) => inner.left >= outer.left - 1 && inner.right <= outer.right + 1;

describe('repository view layout', { skip }, () => {
  let stack;
  let folder;
  let graphId;
  let conflictId;

  before(async () => {
    stack = await startBrowserStack(program, chromiumPath);
    folder = mkdtempSync(join(tmpdir(), 'morvik-ui-layout-'));
    const profile = await makeWorkProfile(stack.host);
    const add = async (path) =>
      (await hostInvoke(stack.host, 'add_repository', { profileId: profile.id, projectId: null, path })).repos.find((r) => r.path === path).id;
    graphId = await add(makeGraphFixture(folder));
    conflictId = await add(makeConflictFixture(folder));
    mkdirSync(screenshots, { recursive: true });
  });

  after(async () => {
    await stopBrowserStack(stack);
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  async function openRepo(id, { width = 1280, height = 800, help = false, scale = 100 } = {}) {
    const context = await stack.browser.newContext({ viewport: { width, height } });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.addInitScript(installHostBridge, null);
    await page.addInitScript((s) => localStorage.setItem('morvik:appearance', JSON.stringify({ theme: 'dark', scale: s, accent: 'default' })), scale);
    await page.goto(`${stack.pages.url}#/repo/${id}`);
    await page.getByRole('listbox', { name: 'Commits' }).waitFor();
    if (help) {
      await page.keyboard.press('F1');
      await page.getByRole('complementary', { name: 'Help' }).waitFor();
    }
    return { page, context, problems };
  }

  // Every shown heading whole and inside the graph's panel; the message at least 10rem wide and
  // inside it too; the panel inside the window.
  async function graphFit(page) {
    return page.evaluate(() => {
      const box = (el) => {
        const r = el.getBoundingClientRect();
        return { left: r.left, right: r.right, width: r.width };
      };
      const list = document.querySelector('[aria-label="Commits"]');
      const headings = [...list.querySelectorAll('.graph-heading')]
        .filter((h) => getComputedStyle(h).display !== 'none')
        .map((h) => ({ label: h.querySelector('.heading-label').textContent, box: box(h), cut: h.scrollWidth > h.clientWidth + 1 }));
      const summary = list.querySelector('.commit-row .summary');
      const zoom = Number(getComputedStyle(document.documentElement).zoom) || 1;
      return {
        panel: { left: box(list).left, right: list.getBoundingClientRect().left + list.clientWidth * zoom },
        window: { left: 0, right: document.documentElement.clientWidth * zoom },
        headings,
        summary: box(summary),
        rem: 16 * zoom,
        scrolls: list.scrollWidth > list.clientWidth + 1,
      };
    });
  }

  // The columns give way in one order, SHA before Date before Author, and what a row no longer
  // shows is in its tooltip and in the commit detail.
  const givingWay = ['SHA', 'Date', 'Author'];
  async function checkGivenWay(page, fit, name) {
    const shown = fit.headings.map((h) => h.label);
    const hidden = givingWay.filter((label) => !shown.includes(label));
    assert.deepEqual(hidden, givingWay.slice(0, hidden.length), `${name}: gave way ${hidden.join(', ')}`);
    const row = page.locator('.commit-row', { hasText: 'Merge fix/typos' });
    const values = await row.evaluate((el) => ({
      SHA: el.querySelector('.sha').textContent,
      Date: el.querySelector('.date').title || el.querySelector('.date').textContent,
      Author: el.querySelector('.author').textContent,
      tooltip: el.title,
    }));
    if (hidden.length === 0) assert.equal(values.tooltip, '');
    else assert.deepEqual(values.tooltip.split('\n'), ['Merge fix/typos', ...[...hidden].reverse().map((label) => values[label])]);
    const detail = page.getByRole('region', { name: 'Commit detail' });
    await detail.getByRole('heading', { name: 'Merge fix/typos' }).waitFor();
    const byline = await detail.locator('.byline').textContent();
    for (const label of givingWay) assert.ok(byline.includes(values[label]), `${name}: the detail lacks ${label} (${byline})`);
    return hidden;
  }

  test('at 1280 × 800 the SHA gives way, at 900 × 600 the date and then the author too', async () => {
    const expected = [
      { width: 1280, height: 800, hidden: ['SHA'] },
      { width: 900, height: 600, hidden: ['SHA', 'Date', 'Author'] },
    ];
    for (const size of expected) {
      const { page, context, problems } = await openRepo(graphId, size);
      await page.locator('.commit-row', { hasText: 'Merge fix/typos' }).waitFor();
      assert.deepEqual(await checkGivenWay(page, await graphFit(page), `${size.width}`), size.hidden);
      assert.deepEqual(problems, []);
      await context.close();
    }
  });

  const sizes = [
    { width: 1280, height: 800, help: false },
    { width: 1280, height: 800, help: true },
    { width: 900, height: 600, help: false },
    { width: 900, height: 600, help: true },
    { width: 1280, height: 800, help: false, scale: 150 },
  ];

  for (const size of sizes) {
    const name = `${size.width}x${size.height}${size.help ? ' with help' : ''}${size.scale ? ` at ${size.scale} %` : ''}`;
    test(`the graph's columns and message fit its panel at ${name}`, async () => {
      const { page, context, problems } = await openRepo(graphId, size);
      await page.locator('.commit-row', { hasText: 'Merge fix/typos' }).waitFor();
      const fit = await graphFit(page);
      assert.ok(inside(fit.panel, fit.window), `panel ${JSON.stringify(fit.panel)} in ${JSON.stringify(fit.window)}`);
      assert.ok(fit.headings.some((h) => h.label === 'Message'));
      for (const heading of fit.headings) {
        assert.ok(!heading.cut, `${heading.label} is cut`);
        assert.ok(inside(heading.box, fit.panel), `${heading.label} ${JSON.stringify(heading.box)} outside ${JSON.stringify(fit.panel)}`);
      }
      assert.ok(inside(fit.summary, fit.panel), `message ${JSON.stringify(fit.summary)} outside ${JSON.stringify(fit.panel)}`);
      assert.ok(fit.summary.width >= 10 * fit.rem - 1, `message ${fit.summary.width} px wide`);
      assert.equal(fit.scrolls, false);
      await checkGivenWay(page, fit, name);
      // The working-changes row keeps its badge whole.
      const badge = await page.locator('.wip-badge').evaluate((el) => {
        const r = el.getBoundingClientRect();
        const cell = el.parentElement.getBoundingClientRect();
        return { width: r.width, whole: r.right <= cell.right + 1 && el.scrollWidth <= el.clientWidth + 1 };
      });
      assert.ok(badge.width > 20 && badge.whole, `badge ${JSON.stringify(badge)}`);

      // The filter bar: usable fields, "Clear" whole and inside.
      await page.getByRole('button', { name: 'Filter by author' }).click();
      const bar = page.getByRole('search');
      await bar.getByPlaceholder('Name or email').fill('Ada');
      await bar.getByRole('button', { name: 'Clear' }).waitFor();
      const filter = await bar.evaluate((el) => {
        const r = el.getBoundingClientRect();
        const clear = [...el.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Clear').getBoundingClientRect();
        const zoom = Number(getComputedStyle(document.documentElement).zoom) || 1;
        return {
          fields: [...el.querySelectorAll('input')].map((i) => i.getBoundingClientRect().width / zoom),
          clear: clear.right <= r.right + 1 && clear.left >= r.left - 1 && clear.width > 30,
        };
      });
      for (const field of filter.fields) assert.ok(field >= 120, `a filter field is ${field} px wide`);
      assert.ok(filter.clear, 'Clear is cut');
      const file = `layout-graph-${size.width}${size.help ? '-help' : ''}${size.scale ? `-${size.scale}` : ''}`;
      await screenshotThemes(page, screenshots, file);
      assert.deepEqual(problems, []);
      await context.close();
    });
  }

  test('at 900 × 600 the help pane lies over the screen, which keeps its width and its breadcrumb whole', async () => {
    const { page, context, problems } = await openRepo(graphId, { width: 900, height: 600 });
    const crumbs = page.getByRole('navigation', { name: 'Where you are' });
    const measure = () =>
      page.evaluate(() => {
        const nav = document.querySelector('[aria-label="Where you are"]');
        const refs = document.querySelector('[aria-label="Branches and lists"]');
        return {
          screen: document.querySelector('.app-screen').getBoundingClientRect().width,
          crumbsCut: [...nav.querySelectorAll('.crumb')].some((c) => c.scrollWidth > c.clientWidth + 1),
          crumbsHigh: nav.getBoundingClientRect().height,
          refs: refs.getBoundingClientRect().width,
        };
      });
    const without = await measure();
    await page.keyboard.press('F1');
    const help = page.getByRole('complementary', { name: 'Help' });
    await help.waitFor();
    const withHelp = await measure();
    assert.deepEqual(withHelp, without);
    assert.equal(without.crumbsCut, false);
    const pane = await help.boundingBox();
    assert.ok(pane.x + pane.width <= 901 && pane.width >= 260, `help pane ${JSON.stringify(pane)}`);
    // Each crumb is named after what it switches.
    await crumbs.getByRole('button', { name: 'Switch profile: Work' }).waitFor();
    await crumbs.getByRole('button', { name: 'Switch repository: graph' }).waitFor();
    await screenshotThemes(page, screenshots, 'layout-900-help-over');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('the merge view keeps its toolbar on one line and "Mark resolved" in place as the conflicts settle', async () => {
    for (const { width, height } of [{ width: 900, height: 600 }, { width: 1280, height: 800 }, { width: 1920, height: 1080 }]) {
      const { page, context, problems } = await openRepo(conflictId, { width, height });
      await page.getByRole('button', { name: 'Resolve conflicts' }).click();
      const toolbar = page.locator('.merge-toolbar');
      await toolbar.getByText(/^\d+ open$/).waitFor();
      const markResolved = toolbar.getByRole('button', { name: 'Mark resolved' });
      const place = async () => {
        const [bar, button] = await Promise.all([toolbar.boundingBox(), markResolved.boundingBox()]);
        return { height: bar.height, x: button.x, right: button.x + button.width, barRight: bar.x + bar.width };
      };
      const before = await place();
      // The changes panel beside it keeps the conflicted file's row in view, not scrolled away.
      const conflicted = page.getByRole('region', { name: 'Working changes' }).locator('.conflict-row', { hasText: 'notes.txt' });
      const conflictedInView = () =>
        conflicted.evaluate((el) => {
          const r = el.getBoundingClientRect();
          const list = el.closest('.wip-lists').getBoundingClientRect();
          const hit = el.contains(document.elementFromPoint(r.x + 20, r.y + r.height / 2));
          return r.height > 10 && r.top >= list.top - 1 && r.bottom <= list.bottom + 1 && hit;
        });
      assert.ok(await conflictedInView(), `the conflicted row is out of view at ${width}`);
      await screenshotThemes(page, screenshots, `layout-merge-open-${width}`);
      assert.ok(await conflictedInView(), `the conflicted row went out of view at ${width}`);
      assert.ok(before.height < 44, `toolbar ${before.height} px high at ${width}`);
      assert.ok(before.right <= before.barRight + 1, 'Mark resolved is cut');
      assert.ok(await toolbar.evaluate((el) => el.scrollWidth <= el.clientWidth + 1), `toolbar overflows at ${width}`);
      // A click in its middle reaches the button itself, not a panel drawn over it.
      assert.ok(await markResolved.evaluate((el) => {
        const r = el.getBoundingClientRect();
        return el.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
      }), `Mark resolved is covered at ${width}`);
      const path = toolbar.locator('.merge-path');
      if (await path.isVisible()) assert.ok(await path.evaluate((el) => el.scrollWidth <= el.clientWidth + 1), `the file's name is cut at ${width}`);
      await takeAll(page, toolbar);
      await toolbar.getByText('all settled').waitFor();
      const settled = await place();
      assert.equal(settled.height, before.height);
      assert.equal(settled.x, before.x);
      await screenshotThemes(page, screenshots, `layout-merge-settled-${width}`);
      assert.deepEqual(problems, []);
      await context.close();
    }
  });

  // "Take all main": in the toolbar when it is wide, in its menu when it is narrow.
  async function takeAll(page, toolbar) {
    const direct = toolbar.getByRole('button', { name: 'Take all main' });
    if (await direct.isVisible()) return direct.click();
    await toolbar.getByRole('button', { name: 'Layout and more' }).click();
    await page.getByRole('menuitem', { name: 'Take all main' }).click();
  }

  test('a disabled ticked box keeps its tick visible in both themes', async () => {
    const { page, context } = await openRepo(graphId);
    for (const theme of ['dark', 'light']) {
      const contrast = await page.evaluate((t) => {
        document.documentElement.setAttribute('data-theme', t);
        const box = document.createElement('input');
        box.type = 'checkbox';
        box.checked = true;
        box.disabled = true;
        box.style.transition = 'none';
        document.body.append(box);
        const rgb = (text) => text.match(/[\d.]+/g).slice(0, 3).map(Number);
        const luminance = ([r, g, b]) => {
          const c = [r, g, b].map((v) => (v / 255 <= 0.03928 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4));
          return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
        };
        const tick = luminance(rgb(getComputedStyle(box, '::after').borderLeftColor));
        const ground = luminance(rgb(getComputedStyle(box).backgroundColor));
        box.remove();
        return (Math.max(tick, ground) + 0.05) / (Math.min(tick, ground) + 0.05);
      }, theme);
      assert.ok(contrast >= 3, `${theme}: tick contrast ${contrast.toFixed(2)}:1`);
      // As a person sees them: ticked and unticked, enabled and disabled.
      await page.evaluate(() => {
        const row = document.createElement('div');
        row.id = 'boxes';
        row.style.cssText = 'position:fixed;left:20px;top:60px;z-index:50;display:flex;gap:12px;padding:10px;background:var(--color-bg-toolbar)';
        for (const [checked, disabled] of [[true, false], [true, true], [false, true], [false, false]]) {
          const box = document.createElement('input');
          box.type = 'checkbox';
          box.checked = checked;
          box.disabled = disabled;
          row.append(box);
        }
        document.body.append(row);
      });
      await page.locator('#boxes').screenshot({ path: join(screenshots, `layout-checkboxes-${theme}.png`), animations: 'disabled' });
      await page.evaluate(() => document.getElementById('boxes').remove());
    }
    await context.close();
  });
});

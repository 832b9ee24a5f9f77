// The repository view in headless Chromium against the real back end, on repositories made with
// git: the labels of a branch on two remotes, the HEAD badge after quick re-reads, the graph and
// detail of a selected commit, a filter said to be running while it is read, staging, committing
// and undoing a commit, checking out a branch, and screenshots of both themes at two widths.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium } from './support/browser.js';
import { commitFile, git, makeLongHistory } from './support/gitFixtures.js';
import { installHostBridge } from './support/hostBridge.js';
import { hostInvoke, hostProgram } from './support/hostProcess.js';
import { startBrowserStack, stopBrowserStack } from './support/browserStack.js';
import { makeWorkProfile } from './support/workProfile.js';

const program = hostProgram();
const chromiumPath = findChromium();
const skip = !program ? 'morvik-test-host is not built: browser tests skipped' : !chromiumPath ? 'no chromium on PATH: browser tests skipped' : false;
const screenshots = process.env.MORVIK_SCREENSHOTS ?? join(tmpdir(), 'morvik-ui-screenshots');

// main on this machine, origin and upstream; a feature branch; a stash.
function makeFixture(folder) {
  const repo = join(folder, 'app');
  git(folder, 'init', '-q', '-b', 'main', repo);
  commitFile(repo, 'README.md', 'hello\n', 'Start the app');
  mkdirSync(join(repo, 'src'));
  commitFile(repo, 'src/a.txt', 'a\n', 'Add a');
  for (const remote of ['origin', 'upstream']) {
    git(folder, 'init', '-q', '--bare', join(folder, `${remote}.git`));
    git(repo, 'remote', 'add', remote, join(folder, `${remote}.git`));
    git(repo, 'push', '-q', remote, 'main');
  }
  git(repo, 'branch', '--set-upstream-to=origin/main', 'main');
  git(repo, 'branch', 'feature');
  commitFile(repo, 'src/b.txt', 'b\n', 'Add b on main');
  writeFileSync(join(repo, 'README.md'), 'hello, stash\n');
  git(repo, 'stash', 'push', '-q', '-m', 'Half a readme');
  return repo;
}

describe('repository view', { skip }, () => {
  let host;
  let dist;
  let pages;
  let browser;
  let folder;
  let repo;
  let repoId;

  before(async () => {
    ({ dist, host, pages, browser } = await startBrowserStack(program, chromiumPath));
    folder = mkdtempSync(join(tmpdir(), 'morvik-ui-repoview-'));
    repo = makeFixture(folder);
    const profile = await makeWorkProfile(host);
    const library = await hostInvoke(host, 'add_repository', { profileId: profile.id, projectId: null, path: repo });
    repoId = library.repos[0].id;
    mkdirSync(screenshots, { recursive: true });
  });

  after(async () => {
    await stopBrowserStack({ browser, pages, host, dist });
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  async function openRepo({ width = 1280, height = 800, theme } = {}) {
    const context = await browser.newContext({ viewport: { width, height } });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.addInitScript(installHostBridge, null);
    if (theme) await page.addInitScript((t) => localStorage.setItem('morvik:appearance', JSON.stringify({ theme: t })), theme);
    await page.goto(`${pages.url}#/repo/${repoId}`);
    await page.getByRole('listbox', { name: 'Commits' }).waitFor();
    return { page, context, problems };
  }

  const graph = (page) => page.getByRole('listbox', { name: 'Commits' });
  const commitRow = (page, summary) => graph(page).getByRole('option').filter({ hasText: summary });

  test('a branch on this machine, origin and upstream shows one chip with the machine mark and two remote clouds', async () => {
    const { page, context, problems } = await openRepo();
    // Until pushed, origin and upstream stay one commit behind main: a chip without a local branch.
    await commitRow(page, 'Add a').locator('.chip.remoteOnly[data-ref="origin/main"]').waitFor();
    git(repo, 'push', '-q', 'origin', 'main');
    git(repo, 'push', '-q', 'upstream', 'main');
    await page.getByRole('button', { name: 'Re-read the repository from disk' }).click();
    const top = commitRow(page, 'Add b on main').locator('.chip[data-ref="main"]');
    await top.locator('[data-remote="upstream"]').waitFor();
    assert.deepEqual(await commitRow(page, 'Add b on main').locator('.chip').allTextContents(), ['main']);
    assert.equal(await top.locator('[data-icon="pc"]').count(), 1);
    const clouds = await top.locator('[data-remote]').evaluateAll((marks) => marks.map((m) => [m.dataset.remote, m.style.color]));
    assert.deepEqual(clouds, [
      ['origin', 'var(--color-remote-1)'],
      ['upstream', 'var(--color-remote-2)'],
    ]);
    assert.match(await top.getAttribute('title'), /^main here: on this machine, checked out; origin\/main; upstream\/main\. Double-click to switch to it\.$/);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('selecting a commit shows its detail, files and diff; the refs panel lists branches and the stash', async () => {
    const { page, context } = await openRepo();
    await commitRow(page, 'Add a').click();
    const detail = page.getByRole('region', { name: 'Commit detail' });
    await detail.getByRole('heading', { name: 'Add a' }).waitFor();
    await detail.locator('.diff-line.kind-add', { hasText: '+a' }).waitFor();
    assert.equal(await commitRow(page, 'Add a').getAttribute('aria-selected'), 'true');

    const refs = page.getByRole('navigation', { name: 'Branches and lists' });
    await refs.locator('[data-branch="feature"]').waitFor();
    await refs.locator('[data-stash="0"]', { hasText: 'Half a readme' }).waitFor();
    await graph(page).focus();
    await page.keyboard.press('ArrowUp');
    assert.equal(await commitRow(page, 'Add b on main').getAttribute('aria-selected'), 'true');
    await context.close();
  });

  test('after two quick re-reads the HEAD badge equals git rev-parse --short HEAD', async () => {
    const { page, context } = await openRepo();
    git(repo, 'checkout', '-q', '--detach', 'HEAD~1');
    try {
      const reread = page.getByRole('button', { name: 'Re-read the repository from disk' });
      await page.evaluate(() => {
        const button = document.querySelector('[aria-label="Re-read the repository from disk"]');
        button.click();
        button.disabled = false;
        button.click();
      });
      await reread.waitFor();
      const badge = page.getByTestId('head-badge');
      const short = git(repo, 'rev-parse', '--short=7', 'HEAD');
      await page.waitForFunction((text) => document.querySelector('[data-testid="head-badge"]')?.textContent.trim() === text, `detached · ${short}`);
      assert.equal((await badge.textContent()).trim(), `detached · ${short}`);
      await commitRow(page, 'Add a').locator('.detached-chip').waitFor();
    } finally {
      git(repo, 'checkout', '-q', 'main');
    }
    await context.close();
  });

  test('stage a file, commit it, and undo the commit', async () => {
    writeFileSync(join(repo, 'notes.txt'), 'one\n');
    const { page, context } = await openRepo();
    await graph(page).getByRole('option', { name: /Uncommitted changes/ }).click();
    const wip = page.getByRole('region', { name: 'Working changes' });
    await wip.locator('[data-path="notes.txt"]').getByRole('button', { name: 'Stage' }).click();
    await wip.getByRole('button', { name: 'Commit 1 file' }).waitFor();
    assert.match(git(repo, 'diff', '--cached', '--name-only'), /^notes\.txt$/);
    await wip.getByLabel('Commit summary').fill('Add the notes');
    await wip.getByRole('button', { name: 'Commit 1 file' }).click();
    await commitRow(page, 'Add the notes').waitFor();
    assert.equal(git(repo, 'log', '-1', '--format=%s'), 'Add the notes');
    const short = git(repo, 'rev-parse', '--short=7', 'HEAD');
    await page.getByRole('region', { name: 'Status log' }).getByText(`Committed ${short} "Add the notes".`).waitFor();

    await commitRow(page, 'Add the notes').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Cancel this commit' }).click();
    await commitRow(page, 'Add b on main').waitFor();
    await page.waitForFunction(() => ![...document.querySelectorAll('.commit-row')].some((r) => r.textContent.includes('Add the notes')));
    assert.equal(git(repo, 'log', '-1', '--format=%s'), 'Add b on main');
    assert.match(git(repo, 'status', '--porcelain'), /notes\.txt/);
    git(repo, 'reset', '-q');
    rmSync(join(repo, 'notes.txt'));
    await context.close();
  });

  // Opens the filter bar on the author field once the rows are there; `all`: the rows unfiltered.
  async function openAuthorFilter(page) {
    await commitRow(page, 'Add b on main').waitFor();
    const all = await graph(page).locator('.commit-row').count();
    await page.getByRole('button', { name: 'Filter by author' }).click();
    const bar = page.getByRole('search');
    return { all, bar, status: bar.getByRole('status'), author: bar.getByPlaceholder('Name or email') };
  }

  test('a filter being read says so and shows no count, and an older filter never replaces a newer one', async () => {
    const { page, context, problems } = await openRepo();
    // The filtered reads are held until the test lets each through, so that both can be seen
    // on their way and answer in the reverse order.
    const held = new Map();
    await page.route('**/invoke/commit_log', (route) => {
      const author = JSON.parse(route.request().postData()).filter.author;
      if (author) held.set(author, route);
      else route.continue();
    });
    const heldFor = async (author) => {
      while (!held.has(author)) await page.waitForTimeout(20);
      return held.get(author);
    };
    const { all, bar, status, author } = await openAuthorFilter(page);

    await author.fill('Nobody');
    await status.filter({ hasText: 'Filtering…' }).waitFor();
    const nobody = await heldFor('Nobody');
    assert.equal(await bar.getByText(/matching/).count(), 0, 'a count of rows read without the filter');
    assert.equal(await graph(page).getAttribute('aria-busy'), 'true');

    await author.fill('Ada');
    const ada = await heldFor('Ada');
    assert.equal(await status.textContent(), 'Filtering…');
    await ada.continue();
    await status.filter({ hasText: `${all} matching` }).waitFor();
    await nobody.continue();
    await page.waitForResponse((r) => r.request().postData()?.includes('"Nobody"'));
    // The older answer came last and changed nothing.
    await page.waitForTimeout(100);
    assert.equal(await status.textContent(), `${all} matching`);
    assert.equal(await graph(page).locator('.commit-row').count(), all);
    assert.equal(await graph(page).getAttribute('aria-busy'), 'false');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a filter whose read fails says so, keeps the rows it had and reads on once edited', async () => {
    const { page, context, problems } = await openRepo();
    await page.route('**/invoke/commit_log', (route) => {
      const author = JSON.parse(route.request().postData()).filter.author;
      if (author === 'Broken') route.fulfill({ status: 400, contentType: 'application/json', body: JSON.stringify('the log could not be read') });
      else route.continue();
    });
    const { all, bar, status, author } = await openAuthorFilter(page);

    await author.fill('Broken');
    await status.filter({ hasText: 'Filtering failed' }).waitFor();
    await page.getByText('the log could not be read').first().waitFor();
    assert.equal(await graph(page).locator('.commit-row').count(), all);
    assert.equal(await graph(page).getAttribute('aria-busy'), 'false');

    await author.fill('Ada');
    await status.filter({ hasText: `${all} matching` }).waitFor();
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('double-clicking a branch in the refs panel checks it out', async () => {
    const { page, context } = await openRepo();
    const refs = page.getByRole('navigation', { name: 'Branches and lists' });
    await refs.locator('[data-branch="feature"]').dblclick();
    await page.waitForFunction(() => document.querySelector('[data-testid="head-badge"]')?.textContent.trim() === 'feature');
    assert.equal(git(repo, 'branch', '--show-current'), 'feature');
    await page.getByRole('region', { name: 'Status log' }).getByText('Switched to feature.').waitFor();
    git(repo, 'checkout', '-q', 'main');
    await context.close();
  });

  test('a long history draws only the rows in view, holds every row in its scroll range and asks only for the pages where it stops', async () => {
    const long = makeLongHistory(join(folder, 'long'), 3000);
    const library = await hostInvoke(host, 'add_repository', { profileId: (await hostInvoke(host, 'get_library')).profiles[0].id, projectId: null, path: long });
    const longId = library.repos.find((r) => r.path === long).id;
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    const skips = [];
    page.on('request', (request) => {
      if (request.url().endsWith('/invoke/commit_log')) skips.push(request.postDataJSON().skip);
    });
    await page.addInitScript(installHostBridge, null);
    await page.goto(`${pages.url}#/repo/${longId}`);
    const list = graph(page);
    await commitRow(page, 'Commit 3000').waitFor();
    const drawn = () => page.locator('.commit-row').count();
    const height = await list.evaluate((el) => el.clientHeight);
    assert.ok((await drawn()) <= Math.ceil(height / 28) + 12 + 1, `drew ${await drawn()} rows`);

    const rowTop = (n) => 26 + 28 * n;
    // Row 2,000 is reached at once: the pages passed over are never asked for.
    assert.ok((await list.evaluate((el) => el.scrollHeight)) >= rowTop(3000), 'the scroll range holds all 3,000 rows');
    await list.evaluate((el, top) => (el.scrollTop = top), rowTop(2000));
    await commitRow(page, 'Commit 1000').waitFor();
    assert.deepEqual([...skips].sort((a, b) => a - b), [0, 1500, 2000]);
    assert.ok((await drawn()) <= Math.ceil(height / 28) + 24 + 1, `drew ${await drawn()} rows`);
    await context.close();
  });

  test('screenshots: dark and light at 900 and 1280 wide', async () => {
    writeFileSync(join(repo, 'draft.txt'), 'draft\n');
    for (const theme of ['dark', 'light']) {
      for (const width of [900, 1280]) {
        const { page, context } = await openRepo({ width, theme });
        await commitRow(page, 'Add a').click();
        await page.getByRole('region', { name: 'Commit detail' }).getByRole('heading', { name: 'Add a' }).waitFor();
        await page.screenshot({ path: join(screenshots, `repo-${theme}-${width}.png`) });
        await graph(page).getByRole('option', { name: /Uncommitted changes/ }).click();
        await page.getByRole('region', { name: 'Working changes' }).waitFor();
        await page.screenshot({ path: join(screenshots, `repo-wip-${theme}-${width}.png`) });
        // On the summary: at 900 px the row's middle lies beyond the column.
        await commitRow(page, 'Add a').click({ button: 'right', position: { x: 200, y: 14 } });
        await page.getByRole('menuitem', { name: 'Check out this commit (detached)' }).waitFor();
        await page.screenshot({ path: join(screenshots, `repo-menu-${theme}-${width}.png`) });
        await page.keyboard.press('Escape');
        await context.close();
      }
    }
    rmSync(join(repo, 'draft.txt'));
  });
});

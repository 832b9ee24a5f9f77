// The repository view's dialogs and the merge view in headless Chromium against the real back end,
// on repositories made with git: a file with three conflicts resolved with the ticks, the hard
// reset's confirmation, stash and retry after a refused checkout, a new worktree with its .env
// files, a new branch checked out, two stashes dropped at once, and screenshots of the merge view
// in both themes.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium } from './support/browser.js';
import { installHostBridge } from './support/hostBridge.js';
import { commitFile, git } from './support/gitFixtures.js';
import { hostInvoke, hostProgram } from './support/hostProcess.js';
import { startBrowserStack, stopBrowserStack } from './support/browserStack.js';
import { screenshotThemes } from './support/themeScreenshots.js';
import { makeWorkProfile } from './support/workProfile.js';

const program = hostProgram();
const chromiumPath = findChromium();
const skip = !program ? 'morvik-test-host is not built: browser tests skipped' : !chromiumPath ? 'no chromium on PATH: browser tests skipped' : false;
const screenshots = process.env.MORVIK_SCREENSHOTS ?? join(tmpdir(), 'morvik-ui-screenshots');

const gitMayFail = (cwd, ...args) => {
  try {
    git(cwd, ...args);
  } catch {
    // A merge with conflicts exits with 1.
  }
};

function newRepo(folder, name) {
  const repo = join(folder, name);
  git(folder, 'init', '-q', '-b', 'main', repo);
  return repo;
}

const keep = (from) => [0, 1, 2, 3].map((i) => `keep ${from + i}`);

// notes.txt with three lines that main and feature both change, each separated by unchanged lines.
function makeConflict(folder, name) {
  const repo = newRepo(folder, name);
  const text = (a, b, c) => ['top', a, ...keep(1), b, ...keep(5), c, 'end', ''].join('\n');
  commitFile(repo, 'notes.txt', text('one', 'two', 'three'), 'Start the notes');
  git(repo, 'checkout', '-q', '-b', 'feature');
  commitFile(repo, 'notes.txt', text('one (feature)', 'two (feature)', 'three (feature)'), 'Feature notes');
  git(repo, 'checkout', '-q', 'main');
  commitFile(repo, 'notes.txt', text('one (main)', 'two (main)', 'three (main)'), 'Main notes');
  gitMayFail(repo, 'merge', 'feature');
  return repo;
}

describe('repository dialogs and the merge view', { skip }, () => {
  let host;
  let dist;
  let pages;
  let browser;
  let folder;
  let profileId;

  before(async () => {
    ({ dist, host, pages, browser } = await startBrowserStack(program, chromiumPath));
    folder = mkdtempSync(join(tmpdir(), 'morvik-ui-repoactions-'));
    profileId = (await makeWorkProfile(host)).id;
    mkdirSync(screenshots, { recursive: true });
  });

  after(async () => {
    await stopBrowserStack({ browser, pages, host, dist });
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  async function addRepo(repo) {
    const library = await hostInvoke(host, 'add_repository', { profileId, projectId: null, path: repo });
    return library.repos.find((r) => r.path === repo).id;
  }

  async function openRepo(repoId, { theme, width = 1400, height = 860 } = {}) {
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

  const commitRow = (page, summary) => page.getByRole('listbox', { name: 'Commits' }).getByRole('option').filter({ hasText: summary });

  test('a merge with conflicts under a profile without a commit identity is refused before "Start the merge"', async () => {
    const repo = newRepo(folder, 'no-identity');
    commitFile(repo, 'notes.txt', 'one\n', 'Start the notes');
    git(repo, 'checkout', '-q', '-b', 'feature');
    commitFile(repo, 'notes.txt', 'one (feature)\n', 'Feature notes');
    git(repo, 'checkout', '-q', 'main');
    commitFile(repo, 'notes.txt', 'one (main)\n', 'Main notes');
    const nobody = (await hostInvoke(host, 'create_profile', { name: 'Nobody', color: '#a6e3a1' })).profiles.find((p) => p.name === 'Nobody');
    const library = await hostInvoke(host, 'add_repository', { profileId: nobody.id, projectId: null, path: repo });
    const { page, context, problems } = await openRepo(library.repos.find((r) => r.path === repo).id);
    await page.getByRole('navigation', { name: 'Branches and lists' }).locator('[data-branch="feature"]').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Merge feature into main' }).click();
    await page.getByText('no commit identity: set a name and email on the profile').first().waitFor();
    assert.equal(await page.getByRole('button', { name: 'Start the merge' }).count(), 0);
    assert.equal(git(repo, 'status', '--porcelain'), '');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('three conflicts ticked and marked resolved leave nothing unmerged and the expected text', async () => {
    const repo = makeConflict(folder, 'ticked');
    const { page, context, problems } = await openRepo(await addRepo(repo));
    await page.getByRole('button', { name: 'Resolve conflicts' }).click();
    const view = page.locator('.merge-view');
    await view.getByText('Conflict 1 of 3').waitFor();
    await view.getByText('3 open').waitFor();
    const ours = view.locator('[data-pane="ours"]');
    const theirs = view.locator('[data-pane="theirs"]');
    await ours.locator('.merge-bar', { hasText: 'Conflict 1' }).getByRole('checkbox').check();
    await theirs.locator('.merge-bar', { hasText: 'Conflict 2' }).getByRole('checkbox').check();
    // Conflict 3: both sides, theirs first.
    await theirs.locator('.merge-bar', { hasText: 'Conflict 3' }).getByRole('checkbox').check();
    await ours.locator('.merge-bar', { hasText: 'Conflict 3' }).getByRole('checkbox').check();
    await view.getByText('all settled').waitFor();
    await view.locator('[data-pane="result"] .merge-bar', { hasText: 'Conflict 3: feature, then main' }).waitFor();
    await ours.locator('.merge-bar', { hasText: '(2 of 2)' }).waitFor();
    await page.getByRole('button', { name: 'Mark resolved' }).click();
    await view.waitFor({ state: 'detached' });
    assert.equal(git(repo, 'diff', '--name-only', '--diff-filter=U'), '');
    const expected = ['top', 'one (main)', ...keep(1), 'two (feature)', ...keep(5), 'three (feature)', 'three (main)', 'end', ''].join('\n');
    assert.equal(readFileSync(join(repo, 'notes.txt'), 'utf8'), expected);
    assert.equal(git(repo, 'diff', '--cached', '--name-only'), 'notes.txt');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('Mark resolved with every conflict open warns first; anyway writes the markers and stages the file', async () => {
    const repo = makeConflict(folder, 'anyway');
    const { page, context } = await openRepo(await addRepo(repo));
    await page.getByRole('button', { name: 'Resolve conflicts' }).click();
    const view = page.locator('.merge-view');
    await view.getByText('3 open').waitFor();
    // A tick is undone in the result editor like typing.
    await view.locator('[data-pane="ours"] .merge-bar', { hasText: 'Conflict 2' }).getByRole('checkbox').check();
    await view.getByText('2 open').waitFor();
    await view.locator('[data-pane="result"] .cm-content').click();
    await page.keyboard.press('Control+z');
    await view.getByText('3 open').waitFor();
    assert.equal(await view.locator('[data-pane="ours"] .merge-bar', { hasText: 'Conflict 2' }).getByRole('checkbox').isChecked(), false);
    // Alt+↑ from the second conflict, then again from the first, wraps to the last.
    await page.keyboard.press('Alt+ArrowUp');
    await page.keyboard.press('Alt+ArrowUp');
    await view.getByText('Conflict 3 of 3').waitFor();
    await page.getByRole('button', { name: 'Mark resolved' }).click();
    await view.getByText("3 conflicts are still open. Open conflicts are written with git's conflict markers.").waitFor();
    await page.getByRole('button', { name: 'Mark resolved anyway' }).click();
    await view.waitFor({ state: 'detached' });
    assert.equal(git(repo, 'diff', '--name-only', '--diff-filter=U'), '');
    assert.match(readFileSync(join(repo, 'notes.txt'), 'utf8'), /^<<<<<<< main\ntwo \(main\)\n=======\ntwo \(feature\)\n>>>>>>> feature$/m);
    await context.close();
  });

  test('the merge view in both themes', async () => {
    const repo = makeConflict(folder, 'themes');
    const repoId = await addRepo(repo);
    for (const theme of ['dark', 'light']) {
      const { page, context } = await openRepo(repoId, { theme });
      await page.getByRole('button', { name: 'Resolve conflicts' }).click();
      const view = page.locator('.merge-view');
      await view.getByText('Conflict 1 of 3').waitFor();
      await view.locator('[data-pane="ours"] .merge-bar', { hasText: 'Conflict 1' }).getByRole('checkbox').check();
      await view.locator('[data-pane="theirs"] .merge-bar', { hasText: 'Conflict 3' }).getByRole('checkbox').check();
      await view.locator('[data-pane="ours"] .merge-bar', { hasText: 'Conflict 3' }).getByRole('checkbox').check();
      // A toolbar too narrow for all its controls keeps the box in its menu.
      const base = page.getByRole('checkbox', { name: 'Base' });
      if (await base.isVisible()) await base.check();
      else {
        await view.getByRole('button', { name: 'Layout and more' }).click();
        await page.getByRole('menuitemcheckbox', { name: 'Base' }).click();
      }
      await view.locator('[data-pane="base"]').waitFor();
      await page.screenshot({ path: join(screenshots, `merge-view-${theme}.png`) });
      await context.close();
    }
  });

  test("a hard reset's confirmation counts two unique commits and three changed files", async () => {
    const repo = newRepo(folder, 'resetting');
    commitFile(repo, 'a.txt', 'a\n', 'Base commit');
    commitFile(repo, 'b.txt', 'b\n', 'Second commit');
    commitFile(repo, 'c.txt', 'c\n', 'Third commit');
    writeFileSync(join(repo, 'a.txt'), 'a changed\n');
    writeFileSync(join(repo, 'b.txt'), 'b changed\n');
    writeFileSync(join(repo, 'new.txt'), 'new\n');
    const base = git(repo, 'rev-parse', 'HEAD~2');
    const { page, context } = await openRepo(await addRepo(repo));
    await commitRow(page, 'Base commit').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Reset main here' }).hover();
    await page.getByRole('menuitem', { name: 'Hard: discard the changes…' }).click();
    const dialog = page.getByRole('dialog', { name: `Reset main to ${base.slice(0, 7)} (hard)` });
    await dialog.waitFor();
    await dialog
      .getByText(
        `Moves main to ${base.slice(0, 7)}. 2 commits leave main — all of them on no other branch, tag or remote, reachable afterwards only by id; their changes are discarded, and so are your 3 uncommitted changes. This can't be undone.`,
      )
      .waitFor();
    assert.deepEqual(await dialog.locator('.confirm-files li').allTextContents(), ['a.txt', 'b.txt', 'new.txt']);
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(git(repo, 'rev-parse', 'HEAD~2'), base);
    await context.close();
  });

  test('a fast-forward merge unticked makes a merge commit', async () => {
    const repo = newRepo(folder, 'merging');
    commitFile(repo, 'a.txt', 'a\n', 'Start');
    git(repo, 'checkout', '-q', '-b', 'feature');
    commitFile(repo, 'b.txt', 'b\n', 'Feature b');
    git(repo, 'checkout', '-q', 'main');
    const { page, context } = await openRepo(await addRepo(repo));
    await page.locator('[data-branch="feature"]').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Merge feature into main' }).click();
    const dialog = page.getByRole('dialog', { name: 'Merge feature into main' });
    await dialog.getByText('The default here, from the profile: fast-forward when possible.').waitFor();
    const box = dialog.getByRole('checkbox', { name: 'Fast-forward, no merge commit' });
    assert.equal(await box.isChecked(), true);
    await box.uncheck();
    await dialog.getByText("A merge commit joins them: feature's commits stay visible as their own line in the graph.").waitFor();
    await dialog.getByRole('button', { name: 'Merge', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await commitRow(page, 'Merge').first().waitFor();
    assert.equal(git(repo, 'rev-list', '--parents', '-n', '1', 'main').split(' ').length, 3);
    await context.close();
  });

  test('a checkout over conflicting changes offers stash and retry', async () => {
    const repo = newRepo(folder, 'switching');
    commitFile(repo, 'a.txt', 'a\n', 'Start');
    git(repo, 'checkout', '-q', '-b', 'feature');
    commitFile(repo, 'a.txt', 'a on feature\n', 'Feature a');
    git(repo, 'checkout', '-q', 'main');
    writeFileSync(join(repo, 'a.txt'), 'a, not committed\n');
    const { page, context } = await openRepo(await addRepo(repo));
    await page.locator('[data-branch="feature"]').dblclick();
    const dialog = page.getByRole('dialog', { name: 'Stash and switch to feature?' });
    await dialog.waitFor();
    await dialog.getByRole('button', { name: 'Stash and switch' }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="head-badge"]')?.textContent.includes('feature'));
    assert.match(git(repo, 'stash', 'list'), /Before switching to feature/);
    assert.equal(git(repo, 'branch', '--show-current'), 'feature');
    await context.close();
  });

  test('a branch made in the New branch dialog with "Check out after creating" is checked out', async () => {
    const repo = newRepo(folder, 'branching');
    commitFile(repo, 'a.txt', 'a\n', 'Start');
    const { page, context, problems } = await openRepo(await addRepo(repo));
    await commitRow(page, 'Start').waitFor();
    await page.getByRole('navigation', { name: 'Branches and lists' }).getByRole('button', { name: 'New branch at HEAD' }).click();
    const dialog = page.getByRole('dialog', { name: 'New branch' });
    await dialog.getByText('At HEAD (main) · Start').waitFor();
    await dialog.getByRole('textbox', { name: 'Name' }).fill('feature/login');
    await dialog.getByRole('checkbox', { name: 'Check out after creating' }).check();
    await dialog.getByRole('button', { name: 'Create branch' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.querySelector('[data-testid="head-badge"]')?.textContent.trim() === 'feature/login');
    assert.equal(git(repo, 'rev-parse', '--abbrev-ref', 'HEAD'), 'feature/login');
    await page.getByRole('region', { name: 'Status log' }).getByText('Created branch feature/login and switched to it.').waitFor();
    await page.locator('[data-branch="feature/login"]').waitFor();
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('two stashes picked in the refs panel are dropped at once and kept', async () => {
    const repo = newRepo(folder, 'stashing');
    commitFile(repo, 'a.txt', 'a\n', 'Start');
    writeFileSync(join(repo, 'a.txt'), 'first\n');
    git(repo, 'stash', '-q');
    writeFileSync(join(repo, 'a.txt'), 'second\n');
    git(repo, 'stash', '-q');
    const { page, context, problems } = await openRepo(await addRepo(repo));
    const refs = page.getByRole('navigation', { name: 'Branches and lists' });
    await refs.locator('[data-stash="0"]').click();
    await refs.locator('[data-stash="1"]').click({ modifiers: ['Shift'] });
    await refs.locator('.picked[data-stash="1"]').waitFor();
    await refs.locator('[data-stash="1"]').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Drop 2 stashes…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Drop 2 stashes' });
    await dialog.waitFor();
    const start = git(repo, 'log', '-1', '--format=%h %s', 'main');
    assert.deepEqual(await dialog.locator('.confirm-files li').allTextContents(), [`stash@{0}: WIP: ${start}`, `stash@{1}: WIP: ${start}`]);
    await dialog.getByRole('button', { name: 'Drop', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await refs.locator('[data-stash]').first().waitFor({ state: 'detached' });
    assert.equal(git(repo, 'stash', 'list'), '');
    assert.equal(git(repo, 'for-each-ref', 'refs/morvik/stash').split('\n').length, 2);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a new worktree for feature/login copies the .env files it preselects', async () => {
    const repo = newRepo(folder, 'trees');
    writeFileSync(join(repo, '.gitignore'), '.env*\nbuild/\n');
    commitFile(repo, 'README.md', 'hello\n', 'Start');
    git(repo, 'add', '.gitignore');
    git(repo, 'commit', '-q', '-m', 'Ignore');
    git(repo, 'branch', 'feature/login');
    writeFileSync(join(repo, '.env'), 'KEY=1\n');
    writeFileSync(join(repo, '.env.local'), 'LOCAL=1\n');
    mkdirSync(join(repo, 'build'));
    writeFileSync(join(repo, 'build', 'out.o'), 'x');
    const { page, context } = await openRepo(await addRepo(repo));
    await page.getByTestId('worktree-switch').click();
    await page.getByRole('menuitem', { name: 'New worktree…' }).click();
    const dialog = page.getByRole('dialog', { name: 'New worktree' });
    assert.equal(await dialog.getByRole('combobox', { name: 'Existing branch' }).inputValue(), 'feature/login');
    await dialog.getByText('2 of 3 to copy').waitFor();
    const ticked = (name) => dialog.locator('.entries li').filter({ has: page.getByText(name, { exact: true }) }).getByRole('checkbox').isChecked();
    assert.deepEqual([await ticked('.env'), await ticked('.env.local'), await ticked('build/')], [true, true, false]);
    await dialog.getByText(`${repo}/.worktrees/feature-login`).waitFor();
    await screenshotThemes(page, screenshots, 'worktree-dialog');
    await dialog.getByRole('button', { name: 'Create worktree' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('region', { name: 'Status log' }).getByText(/^Made a worktree in .*feature-login; you're in it now\.$/).waitFor();
    const listed = git(repo, 'worktree', 'list');
    assert.match(listed, /\.worktrees\/feature-login +[0-9a-f]+ \[feature\/login\]/);
    assert.equal(readFileSync(join(repo, '.worktrees', 'feature-login', '.env'), 'utf8'), 'KEY=1\n');
    assert.equal(readFileSync(join(repo, '.worktrees', 'feature-login', '.env.local'), 'utf8'), 'LOCAL=1\n');
    await context.close();
  });
});

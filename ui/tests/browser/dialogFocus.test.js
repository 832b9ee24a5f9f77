// Dialogs as they open, in headless Chromium against the real back end: each takes the focus
// (its first field or its default button), the profile dialog keeps its buttons and error in
// view in a short window, and a repository that is not in the library shows only what it says.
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

function makeFixture(folder) {
  const repo = join(folder, 'app');
  git(folder, 'init', '-q', '-b', 'main', repo);
  commitFile(repo, 'README.md', 'hello\n', 'Start the app');
  git(repo, 'branch', 'feature');
  writeFileSync(join(repo, 'README.md'), 'hello, draft\n');
  return repo;
}

describe('dialogs', { skip }, () => {
  let stack;
  let folder;
  let repoId;

  before(async () => {
    stack = await startBrowserStack(program, chromiumPath);
    folder = mkdtempSync(join(tmpdir(), 'morvik-ui-dialogs-'));
    const profile = await makeWorkProfile(stack.host);
    const library = await hostInvoke(stack.host, 'add_repository', { profileId: profile.id, projectId: null, path: makeFixture(folder) });
    repoId = library.repos[0].id;
    mkdirSync(screenshots, { recursive: true });
  });

  after(async () => {
    await stopBrowserStack(stack);
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  async function openPage(route, { width = 1280, height = 800 } = {}) {
    const context = await stack.browser.newContext({ viewport: { width, height } });
    const page = await context.newPage();
    await page.addInitScript(installHostBridge, null);
    await page.goto(`${stack.pages.url}#${route}`);
    return { page, context };
  }

  const focused = (page) =>
    page.evaluate(() => {
      const el = document.activeElement;
      return { tag: el.tagName.toLowerCase(), text: el.textContent.trim(), placeholder: el.getAttribute('placeholder'), label: el.getAttribute('aria-label') };
    });

  test('the repository dialogs take the focus when they open: their first field, else their default button', async () => {
    const { page, context } = await openPage(`/repo/${repoId}`);
    const graph = page.getByRole('listbox', { name: 'Commits' });
    await graph.waitFor();
    const dialog = page.getByRole('dialog');
    const refs = page.getByRole('navigation', { name: 'Branches and lists' });
    const cases = [
      {
        name: 'New branch',
        open: async () => {
          await page.getByTestId('head-badge').click();
          await page.getByRole('menuitem', { name: 'New branch at HEAD…' }).click();
        },
        want: { tag: 'input', placeholder: 'e.g. feature/login' },
      },
      {
        name: 'Rename',
        open: async () => {
          await refs.locator('[data-branch="feature"]').click({ button: 'right' });
          await page.getByRole('menuitem', { name: 'Rename…' }).click();
        },
        want: { tag: 'input' },
      },
      {
        name: 'Delete (a confirmation)',
        open: async () => {
          await refs.locator('[data-branch="feature"]').click({ button: 'right' });
          await page.getByRole('menuitem', { name: 'Delete feature…' }).click();
        },
        want: { tag: 'button' },
      },
      {
        name: 'Stash changes',
        open: async () => {
          await graph.getByRole('option', { name: /Uncommitted changes/ }).click({ button: 'right' });
          await page.getByRole('menuitem', { name: 'Stash changes…' }).click();
        },
        want: { tag: 'input', placeholder: 'What this was' },
      },
      {
        name: 'New worktree',
        open: async () => {
          await graph.getByRole('option').filter({ hasText: 'Start the app' }).click({ button: 'right' });
          await page.getByRole('menuitem', { name: 'New worktree here…' }).click();
        },
        want: { tag: 'input', label: 'New branch name' },
      },
    ];
    for (const c of cases) {
      await c.open();
      await dialog.waitFor();
      await page.waitForFunction(() => document.querySelector('[role="dialog"]')?.contains(document.activeElement));
      const got = await focused(page);
      for (const [key, value] of Object.entries(c.want)) assert.equal(got[key], value, `${c.name}: ${JSON.stringify(got)}`);
      if (c.want.tag === 'button') assert.ok(got.text.length > 0, `${c.name}: the default button`);
      if (c === cases[0] || c.want.tag === 'button') await screenshotThemes(page, screenshots, `dialog-focus-${cases.indexOf(c)}`);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
    }
    await context.close();
  });

  test('the profile dialog keeps its buttons in place and its error in view, in a short window and a tall one', async () => {
    for (const [width, height] of [
      [1920, 1080],
      [1280, 800],
      [900, 600],
    ]) {
      const { page, context } = await openPage('/', { width, height });
      await page.getByRole('button', { name: 'New profile' }).first().click();
      const dialog = page.getByRole('dialog');
      await dialog.getByRole('heading', { name: 'New profile' }).waitFor();
      // A blank name is refused by the back end, and the refusal shows above the buttons, which
      // stay where they were.
      const create = dialog.getByRole('button', { name: 'Create profile' });
      const before = await create.boundingBox();
      await create.click();
      await dialog.getByRole('alert').filter({ hasText: 'name must not be empty' }).waitFor();
      const after = await create.boundingBox();
      assert.ok(Math.abs(after.y - before.y) < 1 && after.x === before.x, `Create profile moved from ${before.y} to ${after.y} at ${width} × ${height}`);
      const inView = async (locator) => {
        const box = await locator.boundingBox();
        return box && box.y >= 0 && box.y + box.height <= height + 1;
      };
      assert.ok(await inView(dialog.getByRole('button', { name: 'Create profile' })), `Create profile below the fold at ${height}`);
      assert.ok(await inView(dialog.getByRole('button', { name: 'Cancel' })));
      assert.ok(await inView(dialog.getByRole('alert')), `the error is hidden at ${height}`);
      // The fields scroll, the dialog does not.
      const scrolls = await dialog.evaluate((el) => ({ dialog: el.scrollHeight > el.clientHeight + 1, body: el.querySelector('.modal-body').scrollHeight > el.querySelector('.modal-body').clientHeight }));
      assert.equal(scrolls.dialog, false);
      assert.equal(scrolls.body, true);
      await screenshotThemes(page, screenshots, `dialog-profile-${height}`);
      await context.close();
    }
  });

  test('a repository that is not in the library shows only that it is not found', async () => {
    const { page, context } = await openPage('/repo/no-such-repository');
    await page.getByRole('heading', { name: 'Repository not found' }).waitFor();
    await page.getByText('It may have been removed from the library.').waitFor();
    await page.getByRole('button', { name: 'Back to Library' }).waitFor();
    assert.equal(await page.getByRole('region', { name: 'Status log' }).count(), 0);
    await screenshotThemes(page, screenshots, 'repo-not-found');
    await context.close();
  });
});

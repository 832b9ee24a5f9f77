// A merge of a real size in headless Chromium against the real back end: 24 conflicted files
// beside 2,000 staged ones, every conflicted row reached with a click at the smallest and the
// opening window size; a file changed on one side and deleted on the other, named in the merge
// view and marked in the list as the open one.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium } from './support/browser.js';
import { installHostBridge } from './support/hostBridge.js';
import { git } from './support/gitFixtures.js';
import { hostInvoke, hostProgram } from './support/hostProcess.js';
import { startBrowserStack, stopBrowserStack } from './support/browserStack.js';
import { makeWorkProfile } from './support/workProfile.js';

const program = hostProgram();
const chromiumPath = findChromium();
const skip = !program ? 'morvik-test-host is not built: browser tests skipped' : !chromiumPath ? 'no chromium on PATH: browser tests skipped' : false;

const pad = (n) => String(n).padStart(4, '0');
const conflictNames = Array.from({ length: 24 }, (_, i) => `conflicts/c${String(i).padStart(2, '0')}.txt`);

function writeAll(repo, files) {
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(join(repo, name, '..'), { recursive: true });
    writeFileSync(join(repo, name), text);
  }
}

function commitAll(repo, message) {
  git(repo, 'add', '-A');
  git(repo, 'commit', '-q', '-m', message);
}

// main and feature both change each of `conflicting` on its one line; feature alone changes
// `staged` files, which the stopped merge leaves staged; `deleted` feature deletes and main changes.
function makeMerge(folder, name, { conflicting, staged = 0, deleted = [] }) {
  const repo = join(folder, name);
  git(folder, 'init', '-q', '-b', 'main', repo);
  const each = (names, text) => Object.fromEntries(names.map((n) => [n, text]));
  const others = Array.from({ length: staged }, (_, i) => `staged/s${pad(i)}.txt`);
  writeAll(repo, { ...each(conflicting, 'base\n'), ...each(others, 'base\n'), ...each(deleted, 'base\n') });
  commitAll(repo, 'Base');
  git(repo, 'checkout', '-q', '-b', 'feature');
  writeAll(repo, { ...each(conflicting, 'feature\n'), ...each(others, 'feature\n') });
  for (const n of deleted) rmSync(join(repo, n));
  commitAll(repo, 'Feature');
  git(repo, 'checkout', '-q', 'main');
  writeAll(repo, { ...each(conflicting, 'main\n'), ...each(deleted, 'main\n') });
  commitAll(repo, 'Main');
  try {
    git(repo, 'merge', '-q', 'feature');
  } catch {
    // The conflicts are the point.
  }
  return repo;
}

describe('a merge of a real size', { skip }, () => {
  let stack;
  let folder;
  let profileId;

  before(async () => {
    stack = await startBrowserStack(program, chromiumPath);
    folder = mkdtempSync(join(tmpdir(), 'morvik-ui-mergescale-'));
    profileId = (await makeWorkProfile(stack.host)).id;
  });

  after(async () => {
    await stopBrowserStack(stack);
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  async function addRepo(repo) {
    const library = await hostInvoke(stack.host, 'add_repository', { profileId, projectId: null, path: repo });
    return library.repos.find((r) => r.path === repo).id;
  }

  async function openMerge(repoId, { width, height }) {
    const context = await stack.browser.newContext({ viewport: { width, height } });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.addInitScript(installHostBridge, null);
    await page.goto(`${stack.pages.url}#/repo/${repoId}`);
    await page.getByRole('button', { name: 'Resolve conflicts' }).click();
    await page.locator('.merge-view').waitFor();
    return { page, context, problems };
  }

  const conflictRow = (page, file) => page.getByRole('region', { name: 'Working changes' }).locator('.conflict-row', { hasText: file });

  async function openedIn(page, file) {
    await page.locator('.merge-view .merge-path', { hasText: file }).waitFor({ state: 'attached' });
    return page.getByRole('region', { name: 'Working changes' }).locator('.conflict-row[aria-current="true"]').innerText();
  }

  test('every one of 24 conflicted files beside 2,000 staged ones opens with a click, at both sizes', async () => {
    const repoId = await addRepo(makeMerge(folder, 'many', { conflicting: conflictNames, staged: 2000 }));
    for (const size of [{ width: 900, height: 600 }, { width: 1280, height: 800 }]) {
      const { page, context, problems } = await openMerge(repoId, size);
      await page.getByText('Staged 2000').waitFor();
      // From the last to the first, so that each click needs the list scrolled.
      for (const file of [...conflictNames].reverse()) {
        await conflictRow(page, file).click({ timeout: 5000 });
        assert.match(await openedIn(page, file), new RegExp(file.replace('.', '\\.')), `${size.width} × ${size.height}`);
      }
      assert.deepEqual(problems, []);
      await context.close();
    }
  });

  test('a file deleted on one side is named in the merge view and marked in the list', async () => {
    const repoId = await addRepo(makeMerge(folder, 'deleted', { conflicting: ['notes.txt'], deleted: ['gone.txt'] }));
    const { page, context, problems } = await openMerge(repoId, { width: 900, height: 600 });
    await conflictRow(page, 'gone.txt').click();
    const view = page.locator('.merge-view');
    await view.getByText('main changed it; feature deleted it.').waitFor();
    assert.equal(await view.locator('.merge-path').isVisible(), true);
    assert.equal(await view.locator('.merge-path').innerText(), 'gone.txt');
    assert.match(await openedIn(page, 'gone.txt'), /gone\.txt/);
    await view.getByRole('button', { name: 'Keep main\'s version' }).waitFor();
    assert.deepEqual(problems, []);
    await context.close();
  });
});

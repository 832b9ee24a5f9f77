// The align dialog in headless Chromium against the real back end: a repository whose submodule
// has a submodule of its own, and a second submodule checked out away from its recorded commit,
// each with a bare remote behind a git daemon. The generated message and the plan say what the
// job records; after the job the remotes hold the pushed branches and tags.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium } from './support/browser.js';
import { commitFile, git } from './support/gitFixtures.js';
import { installHostBridge } from './support/hostBridge.js';
import { hostInvoke, hostProgram } from './support/hostProcess.js';
import { startGitDaemon } from './support/loopbackPeers.js';
import { screenshotThemes } from './support/themeScreenshots.js';
import { startBrowserStack, stopBrowserStack } from './support/browserStack.js';
import { waitFor } from './support/waitFor.js';
import { makeWorkProfile } from './support/workProfile.js';

const program = hostProgram();
const chromiumPath = findChromium();
const skip = !program ? 'morvik-test-host is not built: browser tests skipped' : !chromiumPath ? 'no chromium on PATH: browser tests skipped' : false;
const screenshots = process.env.MORVIK_SCREENSHOTS ?? join(tmpdir(), 'morvik-ui-screenshots');

// A bare `name`.git under `folder` (the daemon's base), seeded with one commit per summary.
function bareWith(folder, name, summaries, addSubmodules = () => {}) {
  const seed = join(folder, `${name}-seed`);
  git(folder, 'init', '-q', '-b', 'main', seed);
  summaries.forEach((summary, i) => commitFile(seed, `${name}.txt`, `${i}\n`, summary));
  addSubmodules(seed);
  git(folder, 'clone', '-q', '--bare', seed, join(folder, `${name}.git`));
  return seed;
}

// Adds the submodule `path` from `url` to `seed`, recorded at `at` (a revision of it).
function addSubmodule(seed, url, path, at) {
  git(seed, 'submodule', 'add', '-q', url, path);
  git(join(seed, path), 'checkout', '-q', at);
  git(seed, 'add', path);
  git(seed, 'commit', '-q', '-m', `Add ${path}`);
}

const short = (id) => id.slice(0, 7);
// The id a bare repository's `ref` shows in `git ls-remote` ("refs/tags/x^{}" for a tag's commit).
function remoteRef(folder, bare, ref) {
  const lines = git(folder, 'ls-remote', join(folder, bare)).split('\n');
  return lines.map((line) => line.split('\t')).find(([, name]) => name === ref)?.[0] ?? '';
}

describe('align submodules dialog', { skip }, () => {
  let host;
  let dist;
  let pages;
  let browser;
  let folder;
  let daemon;
  let profile;

  before(async () => {
    ({ dist, host, pages, browser } = await startBrowserStack(program, chromiumPath));
    folder = mkdtempSync(join(tmpdir(), 'morvik-ui-align-'));
    daemon = await startGitDaemon(folder, { push: true });
    profile = await makeWorkProfile(host);
    mkdirSync(screenshots, { recursive: true });
  });

  after(async () => {
    await stopBrowserStack({ browser, pages, host, dist });
    await daemon?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  // app ⊃ libs ⊃ core, and app ⊃ docs; the clone's docs checked out at a later commit.
  function makeFixture() {
    bareWith(folder, 'core', ['Core 1', 'Core 2'], (seed) => git(seed, 'tag', 'core-1.0', 'HEAD~1'));
    bareWith(folder, 'libs', ['Libs 1'], (seed) => addSubmodule(seed, daemon.url('core.git'), 'core', 'core-1.0'));
    bareWith(folder, 'docs', ['Docs 1', 'Docs 2']);
    bareWith(folder, 'app', ['App 1'], (seed) => {
      addSubmodule(seed, daemon.url('libs.git'), 'libs', 'main');
      addSubmodule(seed, daemon.url('docs.git'), 'docs', 'HEAD~1');
    });
    const work = join(folder, 'app-work');
    git(folder, 'clone', '-q', '--recurse-submodules', daemon.url('app.git'), work);
    git(join(work, 'docs'), 'checkout', '-q', 'main');
    return work;
  }

  // One fixture for the suite, made and added to the library by the first test that needs it.
  let shared;
  async function fixtureInLibrary() {
    if (!shared) {
      const work = makeFixture();
      const library = await hostInvoke(host, 'add_repository', { profileId: profile.id, projectId: null, path: work });
      shared = { work, id: library.repos.find((r) => r.path === work).id };
    }
    return shared;
  }

  async function openPage(hash, { width = 1280, height = 860 } = {}) {
    const context = await browser.newContext({ viewport: { width, height } });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.addInitScript(installHostBridge, null);
    await page.goto(`${pages.url}${hash}`);
    return { page, context, problems };
  }

  test('the header with "Align submodules…" stays on one line at 900 × 600', async () => {
    const { id } = await fixtureInLibrary();
    const { page, context, problems } = await openPage(`#/repo/${id}`, { width: 900, height: 600 });
    const header = page.locator('.repo-header');
    await header.getByRole('button', { name: 'Align submodules…' }).waitFor();
    // One line: every button as high as one line of them and centred on the same line as Fetch.
    const wrapped = await header.evaluate((el) => {
      const boxes = [...el.querySelectorAll('button')].filter((b) => b.offsetParent !== null).map((b) => ({ text: b.textContent.trim(), box: b.getBoundingClientRect() }));
      const fetch = boxes.find((b) => b.text === 'Fetch').box;
      const centre = (box) => box.top + box.height / 2;
      return boxes.filter(({ box }) => box.height > 1.5 * fetch.height || Math.abs(centre(box) - centre(fetch)) > 2).map((b) => b.text);
    });
    assert.deepEqual(wrapped, [], 'buttons on a second line or over two lines');
    await screenshotThemes(page, screenshots, 'align-header-900');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('the message and plan say what the job records, and the job pushes them', async () => {
    const { work, id } = await fixtureInLibrary();
    const libsRecorded = git(work, 'rev-parse', 'HEAD:libs');
    const docsRecorded = git(work, 'rev-parse', 'HEAD:docs');
    const core2 = git(join(work, 'libs', 'core'), 'rev-parse', 'origin/main');
    const rows = await hostInvoke(host, 'list_submodules', { path: work });
    assert.deepEqual(
      rows.map((r) => [r.path, r.depth, r.state]),
      [
        ['docs', 1, 'moved'],
        ['libs', 1, 'in_sync'],
        ['libs/core', 2, 'in_sync'],
      ],
    );

    const { page, context, problems } = await openPage(`#/repo/${id}`);
    await page.getByRole('button', { name: 'Align submodules…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Align submodules' });
    const commitFor = (path) => dialog.getByRole('button', { name: `Commit for ${path}` });
    await dialog.getByText('recorded core-1.0').waitFor();
    const main = dialog.getByRole('button', { name: 'Align, commit and push' });
    assert.equal(await main.getAttribute('title'), 'Pick a commit for at least one submodule.');

    await dialog.getByRole('textbox', { name: 'Tag', exact: true }).fill('v1.4');
    await commitFor('libs/core').click();
    await dialog.getByRole('listbox', { name: 'Commits of libs/core' }).getByRole('option').filter({ hasText: 'Core 2' }).waitFor();
    await screenshotThemes(page, screenshots, 'align-list-1280');
    await dialog.getByRole('listbox', { name: 'Commits of libs/core' }).getByRole('option').filter({ hasText: 'Core 2' }).click();
    await commitFor('libs').getByText("Combined commit on main: records its submodules' new commits").waitFor();

    const message = ['Align submodules for v1.4', '', 'docs: unchanged', `libs: ${short(libsRecorded)} → combined commit on main`, `  libs/core: core-1.0 → ${short(core2)} (tag v1.4)`].join('\n');
    assert.equal(await dialog.getByRole('textbox', { name: "Message for this repository's commit" }).inputValue(), message);
    assert.equal(await dialog.getByRole('textbox', { name: 'Tag for libs/core' }).getAttribute('placeholder'), 'v1.4');
    assert.equal(await dialog.getByRole('textbox', { name: 'Tag for docs' }).isDisabled(), true);
    await screenshotThemes(page, screenshots, 'align-dialog-1280');

    const sent = page.waitForRequest((r) => r.url().endsWith('/invoke/start_align_job'));
    await main.click();
    const { plan } = (await sent).postDataJSON();
    assert.deepEqual(plan, {
      new_branch: null,
      tag: 'v1.4',
      push_tag: true,
      items: [
        { path: 'docs', commit: null, tag: null, push_tag: false },
        { path: 'libs', commit: null, tag: null, push_tag: false },
        { path: 'libs/core', commit: core2, tag: 'v1.4', push_tag: true },
      ],
      message,
      push: true,
      author_name: 'Ada',
      author_email: 'ada@example.com',
    });

    await dialog.waitFor({ state: 'detached', timeout: 60000 });
    const head = git(work, 'rev-parse', 'HEAD');
    await page.getByRole('region', { name: 'Status log' }).getByText(`Aligned 1 submodule on main in ${short(head)}, tagged v1.4, everything pushed.`).waitFor();
    const libsHead = git(join(work, 'libs'), 'rev-parse', 'HEAD');
    await waitFor(() => remoteRef(folder, 'app.git', 'refs/heads/main') === head, 'app main on its remote', 400);
    assert.equal(remoteRef(folder, 'libs.git', 'refs/heads/main'), libsHead);
    assert.equal(remoteRef(folder, 'core.git', 'refs/tags/v1.4^{}'), core2);
    assert.equal(remoteRef(folder, 'app.git', 'refs/tags/v1.4^{}'), head);
    // Recorded: libs at its combined commit, which records core at Core 2; docs as it was.
    assert.equal(git(work, 'rev-parse', 'HEAD:libs'), libsHead);
    assert.equal(git(join(work, 'libs'), 'rev-parse', 'HEAD:core'), core2);
    assert.equal(git(work, 'rev-parse', 'HEAD:docs'), docsRecorded);
    assert.equal(git(work, 'log', '-1', '--format=%B'), message);

    // The same tag again: the job refuses it, and the dialog stays open with its error.
    await page.getByRole('button', { name: 'Align submodules…' }).click();
    await dialog.getByRole('textbox', { name: 'Tag', exact: true }).fill('v1.4');
    await commitFor('libs/core').click();
    await dialog.getByRole('listbox', { name: 'Commits of libs/core' }).getByRole('option').filter({ hasText: 'Core 1' }).click();
    await dialog.getByRole('button', { name: 'Align, commit and push' }).click();
    await dialog.getByRole('alert').getByText('libs/core already has a tag v1.4').waitFor({ timeout: 30000 });
    await screenshotThemes(page, screenshots, 'align-error-1280');
    assert.equal(git(work, 'rev-parse', 'HEAD'), head);
    assert.deepEqual(problems, []);
    await context.close();
  });
});

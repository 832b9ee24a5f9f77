// The Library screen in headless Chromium against the real back end: profiles, projects and
// repositories made with git, their badges and counts, a drag that moves a repository, "Fetch
// all" four at a time, a passphrase asked by a fetch over a real sshd, a clone from git daemon,
// and screenshots of both themes at two widths.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium, launchChromium } from './support/browser.js';
import { buildFrontEnd } from './support/buildFrontEnd.js';
import { installHostBridge } from './support/hostBridge.js';
import { hostInvoke, hostProgram, startHost } from './support/hostProcess.js';
import { hasSshd, startGitDaemon, startSshd } from './support/loopbackPeers.js';
import { startPageServer } from './support/pageServer.js';

const program = hostProgram();
const chromiumPath = findChromium();
const skip = !program
  ? 'morvik-test-host is not built (make test builds it, or set MORVIK_TEST_HOST): browser tests skipped'
  : !chromiumPath
    ? 'no chromium on PATH: browser tests skipped'
    : false;

const screenshots = process.env.MORVIK_SCREENSHOTS ?? join(tmpdir(), 'morvik-ui-screenshots');
const hostile = '<img src=x onerror=window.__xss=1>';

const git = (cwd, ...args) =>
  execFileSync('git', ['-c', 'user.name=Test', '-c', 'user.email=test@example.com', ...args], {
    cwd,
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'pipe'],
  });

// A bare repository with one commit on main, at `folder`/`name`.
function bareWithCommit(folder, name) {
  const work = join(folder, `${name}-seed`);
  git(folder, 'init', '-q', '-b', 'main', work);
  writeFileSync(join(work, 'README.md'), 'hello\n');
  git(work, 'add', '.');
  git(work, 'commit', '-q', '-m', 'First');
  git(folder, 'clone', '-q', '--bare', work, join(folder, name));
  return { bare: join(folder, name), seed: work };
}

// A commit in the seed pushed to the bare repository, so that every clone's fetch brings it.
function pushNewCommit(seed, bare) {
  writeFileSync(join(seed, 'NEWS.md'), `${Date.now()}\n`);
  git(seed, 'add', '.');
  git(seed, 'commit', '-q', '-m', 'News');
  git(seed, 'push', '-q', bare, 'main');
}

// Each test file's own host, page server and browser.
function useHostAndBrowser() {
  const env = {};
  before(async () => {
    env.dist = await buildFrontEnd();
    env.host = await startHost(program);
    env.pages = await startPageServer(env.dist, env.host);
    env.browser = await launchChromium(chromiumPath);
    env.folder = mkdtempSync(join(tmpdir(), 'morvik-ui-library-'));
    mkdirSync(screenshots, { recursive: true });
  });
  after(async () => {
    await env.browser?.close();
    await env.pages?.close();
    await env.host?.stop();
    if (env.dist) rmSync(env.dist, { recursive: true, force: true });
    if (env.folder) rmSync(env.folder, { recursive: true, force: true });
  });
  env.openPage = async ({ width = 1280, height = 800, theme } = {}) => {
    const context = await env.browser.newContext({ viewport: { width, height } });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.addInitScript(countJobs);
    await page.addInitScript(installHostBridge, null);
    if (theme) {
      await page.addInitScript((value) => localStorage.setItem('morvik:appearance', value), JSON.stringify({ theme }));
    }
    await page.goto(env.pages.url);
    await page.getByRole('heading', { name: 'Morvik', level: 1 }).waitFor();
    return { page, context, problems };
  };
  return env;
}

// Counts, in the page, the fetch jobs started and not yet ended, from the start calls the page
// sends and the job events the host streams; keeps the most seen at once.
function countJobs() {
  const seen = { running: 0, most: 0, started: 0, ended: 0 };
  window.__MORVIK_JOBS__ = seen;
  const fetchBefore = window.fetch.bind(window);
  window.fetch = (url, options) => {
    if (String(url).endsWith('/invoke/start_fetch_job')) {
      seen.started += 1;
      seen.running += 1;
      seen.most = Math.max(seen.most, seen.running);
    }
    return fetchBefore(url, options);
  };
  const Source = window.EventSource;
  window.EventSource = class extends Source {
    constructor(...args) {
      super(...args);
      this.addEventListener('job-event', (message) => {
        const kind = JSON.parse(message.data).event?.kind;
        if (kind === 'done' || kind === 'failed') {
          seen.ended += 1;
          seen.running -= 1;
        }
      });
    }
  };
}

async function waitForLibrary(host, check) {
  const file = join(host.dataDir, 'library.json');
  for (let i = 0; i < 1200; i++) {
    try {
      const library = JSON.parse(readFileSync(file, 'utf8'));
      if (check(library)) return library;
    } catch {
      // not written yet
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`library.json never held what was expected: ${readFileSync(file, 'utf8')}`);
}

describe('library screen', { skip }, () => {
  const env = useHostAndBrowser();

  test('profiles, projects and two repositories: badges, counts, texts shown as text, and a drag', async () => {
    const changed = join(env.folder, hostile);
    git(env.folder, 'init', '-q', '-b', 'main', changed);
    writeFileSync(join(changed, 'a.txt'), 'a\n');
    git(changed, 'add', '.');
    git(changed, 'commit', '-q', '-m', 'First');
    writeFileSync(join(changed, 'a.txt'), 'changed\n');
    writeFileSync(join(changed, 'b.txt'), 'new\n');
    const { bare } = bareWithCommit(env.folder, 'api.git');
    const ahead = join(env.folder, 'api-server');
    git(env.folder, 'clone', '-q', bare, ahead);
    writeFileSync(join(ahead, 'x.txt'), 'x\n');
    git(ahead, 'add', '.');
    git(ahead, 'commit', '-q', '-m', 'Local');
    git(ahead, 'worktree', 'add', '-q', '-b', 'feature', join(env.folder, 'api-wt'));
    writeFileSync(join(env.folder, 'api-wt', 'wip.txt'), 'wip\n');

    const { page, context, problems } = await env.openPage();
    await page.getByRole('heading', { name: 'Start with a profile' }).waitFor();
    await page.getByRole('button', { name: 'New profile', exact: true }).last().click();
    const profileDialog = page.getByRole('dialog', { name: 'New profile' });
    await profileDialog.getByLabel('Name').first().fill('Acme <b>');
    await profileDialog.getByRole('button', { name: 'Colour #cba6f7' }).click();
    await profileDialog.getByRole('button', { name: 'Create profile' }).click();
    await profileDialog.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'More for Acme <b>' }).click();
    await page.getByRole('menuitem', { name: 'New project…' }).click();
    const projectDialog = page.getByRole('dialog', { name: 'New project in Acme <b>' });
    await projectDialog.getByLabel('Name').fill('Platform');
    await projectDialog.getByText('Same as the profile (no key set)').waitFor();
    await projectDialog.getByRole('button', { name: 'Create project' }).click();
    await projectDialog.waitFor({ state: 'detached' });

    for (const path of [changed, ahead]) {
      await page.getByRole('button', { name: 'Add repository' }).click();
      const dialog = page.getByRole('dialog', { name: 'Add repository' });
      await dialog.getByLabel('Folder').fill(path);
      await dialog.getByRole('button', { name: 'Add repository' }).click();
      await dialog.waitFor({ state: 'detached' });
    }

    const sidebar = page.getByRole('navigation', { name: 'Library' });
    await sidebar.getByRole('button', { name: 'All repositories 2' }).waitFor();
    await sidebar.getByRole('button', { name: 'Needs attention 2' }).waitFor();
    await sidebar.getByRole('button', { name: 'A Acme <b> 2' }).waitFor();
    await sidebar.getByRole('button', { name: 'Platform 0' }).waitFor();

    const changedRow = page.locator('.repo-row', { hasText: hostile });
    await changedRow.locator('.badge-changes', { hasText: '2' }).waitFor();
    assert.equal(await changedRow.locator('.badge-changes').getAttribute('title'), '2 uncommitted changes');
    const aheadRow = page.locator('.repo-row', { hasText: 'api-server' });
    await aheadRow.locator('.badge-ahead', { hasText: '1' }).waitFor();
    assert.equal(await aheadRow.locator('.tree-branch').textContent(), ' main');
    assert.equal(await changedRow.locator('.repo-name').textContent(), hostile);
    assert.equal(await page.evaluate(() => window.__xss), undefined);
    const worktreeRow = page.locator('.worktree-row', { hasText: 'api-wt' });
    await worktreeRow.locator('.tree-branch', { hasText: 'feature' }).waitFor();
    assert.equal(await worktreeRow.locator('.badge').getAttribute('title'), '1 uncommitted change there');
    await worktreeRow.hover();
    await worktreeRow.getByRole('button', { name: 'More for api-wt' }).click();
    await page.getByRole('menuitem', { name: 'Remove worktree…' }).click();
    await page.getByRole('dialog', { name: 'Remove the worktree' }).getByText('Its folder is deleted, files and all').waitFor();
    await page.getByRole('button', { name: 'Cancel' }).click();

    await page.getByRole('button', { name: 'Needs attention 2' }).click();
    await page.getByRole('heading', { name: 'Needs attention', level: 2 }).waitFor();
    await page.getByPlaceholder('Find a repository or branch').fill('nothing-like-this');
    await page.getByText('Nothing matches “nothing-like-this”.').waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'All repositories 2' }).click();

    // A key file of its own left blank is a setting of its own: no key, not the profile's.
    await aheadRow.hover();
    await aheadRow.getByRole('button', { name: 'More for api-server' }).click();
    await page.getByRole('menuitem', { name: 'Settings…' }).click();
    const settings = page.getByRole('dialog', { name: 'Settings for api-server' });
    await settings.getByText('Same as the profile (no key set)').waitFor();
    await settings.getByText('Same as the profile (fast-forward when possible)').waitFor();
    await settings.getByLabel('A key file of its own').check();
    await settings.getByRole('button', { name: 'Save' }).click();
    await settings.waitFor({ state: 'detached' });
    assert.equal(await aheadRow.locator('.key-chip').textContent(), 'own key');
    assert.equal(await aheadRow.locator('.key-chip').getAttribute('title'), 'Uses no key');
    await waitForLibrary(env.host, (library) => library.repos.some((r) => r.path === ahead && r.use_agent === false));

    const projectId = (await hostInvoke(env.host, 'get_library')).projects[0].id;
    await changedRow.dragTo(page.locator('.project-section'));
    await waitForLibrary(env.host, (library) => library.repos.some((r) => r.path === changed && r.project_id === projectId));
    await sidebar.getByRole('button', { name: 'Platform 1' }).waitFor();
    await page.locator('.project-section .repo-row', { hasText: hostile }).waitFor();

    for (const theme of ['dark', 'light']) {
      for (const width of [900, 1280]) {
        const shot = await env.openPage({ width, theme });
        await shot.page.locator('.repo-row .badge-ahead').waitFor();
        await shot.page.screenshot({ path: join(screenshots, `library-${theme}-${width}.png`) });
        await shot.page.getByRole('button', { name: 'Add repository' }).click();
        await shot.page.getByRole('dialog', { name: 'Add repository' }).waitFor();
        await shot.page.screenshot({ path: join(screenshots, `library-add-${theme}-${width}.png`) });
        await shot.page.keyboard.press('Escape');
        await shot.page.getByRole('button', { name: 'More for Acme <b>' }).click();
        await shot.page.getByRole('menuitem', { name: 'Edit profile…' }).click();
        await shot.page.getByRole('dialog', { name: 'Edit profile' }).waitFor();
        await shot.page.screenshot({ path: join(screenshots, `library-profile-${theme}-${width}.png`) });
        await shot.context.close();
      }
    }
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('fetch all', { skip }, () => {
  const env = useHostAndBrowser();

  test('fetches ten repositories never more than four at once, and shows what each brought', async () => {
    const { bare, seed } = bareWithCommit(env.folder, 'shared.git');
    const library = await hostInvoke(env.host, 'create_profile', { name: 'Ten', color: '#89b4fa' });
    const profileId = library.profiles[0].id;
    for (let i = 0; i < 10; i++) {
      const path = join(env.folder, `repo-${i}`);
      git(env.folder, 'clone', '-q', bare, path);
      await hostInvoke(env.host, 'add_repository', { profileId, projectId: null, path });
    }
    pushNewCommit(seed, bare);

    const { page, context } = await env.openPage();
    await page.locator('.repo-row').nth(9).locator('.tree-branch', { hasText: 'main' }).waitFor();
    await page.getByRole('button', { name: 'Fetch all' }).click();
    await page.locator('.repo-row .badge-fetch', { hasText: '+1 new commit' }).nth(9).waitFor();
    const seen = await page.evaluate(() => window.__MORVIK_JOBS__);
    assert.equal(seen.started, 10);
    assert.equal(seen.ended, 10);
    assert.ok(seen.most <= 4, `${seen.most} fetch jobs ran at once`);
    await page.locator('.profile-header .badge-fetch', { hasText: '+10 new commits' }).waitFor();
    await context.close();
  });

  test('pulls all ten after the fetch: each row picked with its note, each result shown', async () => {
    const { page, context } = await env.openPage();
    await page.locator('.repo-row').nth(9).locator('.tree-branch', { hasText: 'main' }).waitFor();
    await page.getByRole('button', { name: 'Pull all…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Pull all' });
    await dialog.getByText('10 of 10 that can be pulled').waitFor();
    assert.equal(await dialog.getByText('main: 1 behind origin/main').count(), 10);
    await dialog.getByRole('checkbox', { name: 'repo-3' }).uncheck();
    await dialog.getByText('9 of 10 that can be pulled').waitFor();
    assert.equal(await dialog.getByRole('checkbox', { name: 'All that can be pulled' }).evaluate((box) => box.indeterminate), true);
    for (const theme of ['dark', 'light']) {
      await page.evaluate((value) => document.documentElement.setAttribute('data-theme', value), theme);
      await page.screenshot({ path: join(screenshots, `library-pull-all-${theme}-1280.png`) });
    }
    await dialog.getByRole('button', { name: 'Pull 9 repositories' }).click();
    await dialog.getByRole('button', { name: 'Close' }).waitFor();
    await page.waitForFunction(() => document.querySelectorAll('.pull-result.tone-success').length === 9, null, {
      timeout: 20000,
    });
    const head = (name) => git(join(env.folder, name), 'rev-parse', 'HEAD').trim();
    const served = git(join(env.folder, 'shared.git'), 'rev-parse', 'main').trim();
    assert.equal(head('repo-0'), served);
    assert.notEqual(head('repo-3'), served);
    await context.close();
  });
});

describe('job questions', { skip: skip || (!hasSshd() && 'no sshd installed: the passphrase test is skipped') }, () => {
  const env = useHostAndBrowser();
  let sshd;
  before(async () => {
    sshd = await startSshd({ passphrase: 'correct horse' });
  });
  after(() => sshd?.stop());

  test('a fetch over sshd asks to trust the host, then for the passphrase, answered in the prompt', async () => {
    const { bare, seed } = bareWithCommit(env.folder, 'remote.git');
    const path = join(env.folder, 'over-ssh');
    git(env.folder, 'clone', '-q', bare, path);
    git(path, 'remote', 'set-url', 'origin', sshd.url(bare));
    pushNewCommit(seed, bare);
    const library = await hostInvoke(env.host, 'create_profile', { name: 'Ssh', color: '#89b4fa' });
    const profile = library.profiles[0];
    await hostInvoke(env.host, 'update_profile', {
      profileId: profile.id,
      name: profile.name,
      color: profile.color,
      sshKeyPath: sshd.clientKey,
      useAgent: false,
      authorName: null,
      authorEmail: null,
      alwaysMergeCommit: false,
    });
    await hostInvoke(env.host, 'add_repository', { profileId: profile.id, projectId: null, path });

    const { page, context } = await env.openPage();
    await page.locator('.repo-row .tree-branch', { hasText: 'main' }).waitFor();
    await page.getByRole('button', { name: 'Fetch all' }).click();
    const strip = page.getByRole('region', { name: 'Waiting questions' });
    await strip.getByText('over-ssh: trust').waitFor();
    await strip.getByRole('button', { name: 'Trust', exact: true }).click();
    await strip.getByText(`over-ssh: passphrase for ${sshd.clientKey}`).waitFor();
    for (const theme of ['dark', 'light']) {
      await page.evaluate((value) => document.documentElement.setAttribute('data-theme', value), theme);
      await page.screenshot({ path: join(screenshots, `library-question-${theme}-1280.png`) });
    }
    await strip.getByPlaceholder('Passphrase').fill('correct horse');
    await strip.getByRole('button', { name: 'Unlock' }).click();
    await page.locator('.repo-row .badge-fetch', { hasText: '+1 new commit' }).waitFor();
    assert.equal(await strip.count(), 0);
    await context.close();
  });
});

describe('cloning', { skip }, () => {
  const env = useHostAndBrowser();
  let daemon;
  before(async () => {
    daemon = await startGitDaemon(env.folder);
  });
  after(() => daemon?.stop());

  test('clones from git daemon, adds the repository and opens it', async () => {
    bareWithCommit(env.folder, 'served.git');
    await hostInvoke(env.host, 'create_profile', { name: 'Clones', color: '#89b4fa' });
    const dest = join(env.folder, 'cloned');

    const { page, context } = await env.openPage();
    await page.getByRole('button', { name: 'Add repository' }).click();
    const dialog = page.getByRole('dialog', { name: 'Add repository' });
    await dialog.getByRole('button', { name: 'From URL' }).click();
    await dialog.getByLabel('URL').fill(daemon.url('served.git'));
    await page.waitForFunction(() => document.querySelector('#add-dest')?.value !== '');
    await dialog.getByLabel('Into').fill(dest);
    await dialog.getByRole('button', { name: 'Clone' }).click();
    await page.waitForURL(/#\/repo\//);
    const library = await waitForLibrary(env.host, (l) => l.repos.some((r) => r.path === dest));
    assert.equal(library.repos.length, 1);
    assert.equal(git(dest, 'log', '--format=%s').trim(), 'First');
    await context.close();
  });
});

describe('a long repository name', { skip }, () => {
  const env = useHostAndBrowser();

  test('shrinks to one line with an ellipsis, shows the whole name on hover, the row aligned to the top', async () => {
    const name = 'customer-billing-platform-reconciliation-service-backend-api';
    const path = join(env.folder, name);
    git(env.folder, 'init', '-q', '-b', 'main', path);
    git(path, 'commit', '-q', '--allow-empty', '-m', 'First');
    const profile = (await hostInvoke(env.host, 'create_profile', { name: 'Long', color: '#89b4fa' })).profiles[0];
    await hostInvoke(env.host, 'add_repository', { profileId: profile.id, projectId: null, path });

    const { page, context } = await env.openPage({ width: 900, height: 700 });
    const row = page.locator('.repo-row', { hasText: name });
    const shown = row.locator('.repo-name');
    await shown.waitFor();
    await page.screenshot({ path: join(screenshots, 'library-long-name-900.png') });
    const measured = await shown.evaluate((el) => ({
      lines: Math.round(el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight || '20')),
      clipped: el.scrollWidth > el.clientWidth,
      overflow: getComputedStyle(el).textOverflow,
      title: el.getAttribute('title'),
      align: getComputedStyle(el.closest('.repo-row')).alignItems,
      width: el.closest('.repo-open').getBoundingClientRect().width,
    }));
    assert.deepEqual(
      { lines: measured.lines, clipped: measured.clipped, overflow: measured.overflow, title: measured.title, align: measured.align },
      { lines: 1, clipped: true, overflow: 'ellipsis', title: name, align: 'start' },
    );
    assert.ok(measured.width > 200, `the name keeps its width (${measured.width} px)`);
    await context.close();
  });
});

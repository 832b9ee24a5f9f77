// The repository view's network jobs against real peers on loopback: a push to a git daemon, a
// fetch over sshd whose host-key question is answered in the view's dialog; and a Git setting
// edited in the profile dialog that reaches the generated configuration of its repositories.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium } from './support/browser.js';
import { commitFile, git } from './support/gitFixtures.js';
import { installHostBridge } from './support/hostBridge.js';
import { hostInvoke, hostProgram } from './support/hostProcess.js';
import { hasSshd, startGitDaemon, startSshd } from './support/loopbackPeers.js';
import { startBrowserStack, stopBrowserStack } from './support/browserStack.js';
import { waitFor } from './support/waitFor.js';

const program = hostProgram();
const chromiumPath = findChromium();
const skip = !program ? 'morvik-test-host is not built: browser tests skipped' : !chromiumPath ? 'no chromium on PATH: browser tests skipped' : false;
const screenshots = process.env.MORVIK_SCREENSHOTS ?? join(tmpdir(), 'morvik-ui-screenshots');

// A bare `name` under `folder` with one commit, and a clone of it at `folder`/`clone`.
function bareAndClone(folder, name, clone) {
  const bare = join(folder, name);
  const seed = join(folder, `${name}-seed`);
  git(folder, 'init', '-q', '-b', 'main', seed);
  commitFile(seed, 'README.md', 'hello\n', 'First');
  git(folder, 'clone', '-q', '--bare', seed, bare);
  const work = join(folder, clone);
  git(folder, 'clone', '-q', bare, work);
  return { bare, seed, work };
}

describe('repository view jobs', { skip }, () => {
  let host;
  let dist;
  let pages;
  let browser;
  let folder;
  let daemon;
  let profile;

  before(async () => {
    ({ dist, host, pages, browser } = await startBrowserStack(program, chromiumPath));
    folder = mkdtempSync(join(tmpdir(), 'morvik-ui-repojobs-'));
    daemon = await startGitDaemon(folder, { push: true });
    profile = (await hostInvoke(host, 'create_profile', { name: 'Work', color: '#f5c2e7' })).profiles[0];
    mkdirSync(screenshots, { recursive: true });
  });

  after(async () => {
    await stopBrowserStack({ browser, pages, host, dist });
    await daemon?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  async function setKey(sshKeyPath) {
    await hostInvoke(host, 'update_profile', {
      profileId: profile.id,
      name: profile.name,
      color: profile.color,
      sshKeyPath,
      useAgent: false,
      authorName: 'Ada',
      authorEmail: 'ada@example.com',
      alwaysMergeCommit: false,
    });
  }

  async function add(path) {
    const library = await hostInvoke(host, 'add_repository', { profileId: profile.id, projectId: null, path });
    return library.repos.find((r) => r.path === path).id;
  }

  async function openPage(hash, { width = 1280, height = 800 } = {}) {
    const context = await browser.newContext({ viewport: { width, height } });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.addInitScript(installHostBridge, null);
    await page.goto(`${pages.url}${hash}`);
    return { page, context, problems };
  }

  test('Push sends a new commit to the git daemon remote', async () => {
    const { bare, work } = bareAndClone(folder, 'served.git', 'pusher');
    git(work, 'remote', 'set-url', 'origin', daemon.url('served.git'));
    commitFile(work, 'NEWS.md', 'news\n', 'News to push');
    const id = await add(work);

    const { page, context, problems } = await openPage(`#/repo/${id}`);
    await page.locator('button[title="Push main to origin/main"]').click();
    const head = git(work, 'rev-parse', 'HEAD');
    await waitFor(() => git(folder, 'ls-remote', bare, 'refs/heads/main').startsWith(head), 'the pushed commit on the remote');
    await page.getByRole('region', { name: 'Status log' }).getByText('Pushed 1 commit to origin/main.').waitFor();
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('Fetch over sshd asks to trust the host in a dialog, then fetches', { skip: !hasSshd() && 'no sshd' }, async () => {
    const sshd = await startSshd();
    try {
      const { bare, seed, work } = bareAndClone(folder, 'over-ssh.git', 'fetcher');
      git(work, 'remote', 'set-url', 'origin', sshd.url(bare));
      commitFile(seed, 'NEWS.md', 'news\n', 'News to fetch');
      git(seed, 'push', '-q', bare, 'main');
      await setKey(sshd.clientKey);
      const id = await add(work);

      const { page, context, problems } = await openPage(`#/repo/${id}`, { width: 900, height: 700 });
      await page.getByRole('button', { name: 'Fetch', exact: true }).click();
      const dialog = page.getByRole('dialog', { name: 'Trust this server?' });
      await dialog.getByText(/fetcher: trust 127\.0\.0\.1/).waitFor();
      for (const theme of ['dark', 'light']) {
        await page.evaluate((value) => document.documentElement.setAttribute('data-theme', value), theme);
        await page.screenshot({ path: join(screenshots, `repo-question-${theme}-900.png`) });
      }
      await dialog.getByRole('button', { name: 'Trust', exact: true }).click();
      const fetched = git(seed, 'rev-parse', 'HEAD');
      await waitFor(() => git(work, 'rev-parse', 'origin/main') === fetched, 'origin/main at the fetched commit');
      await page.getByRole('listbox', { name: 'Commits' }).getByRole('option').filter({ hasText: 'News to fetch' }).waitFor();
      assert.equal(await dialog.count(), 0);
      assert.equal((await hostInvoke(host, 'known_hosts')).hosts.length, 1);
      assert.deepEqual(problems, []);
      await context.close();
    } finally {
      await setKey(null);
      await sshd.stop();
    }
  });

  test('a Git setting edited in the profile dialog reaches the generated configuration', async () => {
    const { work } = bareAndClone(folder, 'configured.git', 'configured');
    const id = await add(work);
    const { page, context, problems } = await openPage('', { width: 900, height: 700 });
    await page.getByRole('button', { name: 'More for Work' }).click();
    await page.getByRole('menuitem', { name: 'Edit profile…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Edit profile' });
    await dialog.getByRole('button', { name: 'Git settings', exact: true }).click();
    await dialog.getByRole('button', { name: 'Advanced' }).click();
    await dialog.getByRole('textbox', { name: 'Other git settings' }).fill('pull.rebase = true');
    await page.screenshot({ path: join(screenshots, 'profile-git-settings-900.png') });
    await dialog.getByRole('button', { name: 'Save' }).click();
    await dialog.waitFor({ state: 'detached' });
    const stored = (await hostInvoke(host, 'get_library')).profiles.find((p) => p.id === profile.id);
    assert.deepEqual(stored.git, { raw: { 'pull.rebase': 'true' } });
    assert.match(await hostInvoke(host, 'generated_git_config', { repoId: id }), /rebase = true/);
    assert.deepEqual(problems, []);
    await context.close();
  });
});

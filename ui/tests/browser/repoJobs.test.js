// The repository view's network jobs against real peers on loopback: a push to a git daemon;
// branches published to a bare origin, tracked, recreated and deleted there; someone else's lock
// forced open on the test LFS server; a fetch over sshd whose host-key question is answered in
// the view's dialog; and a Git setting edited in the profile dialog that reaches the generated
// configuration of its repositories.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium } from './support/browser.js';
import { commitFile, git } from './support/gitFixtures.js';
import { installHostBridge } from './support/hostBridge.js';
import { hostInvoke, hostProgram } from './support/hostProcess.js';
import { hasSshd, startGitDaemon, startLfsServer, startSshd } from './support/loopbackPeers.js';
import { startBrowserStack, stopBrowserStack } from './support/browserStack.js';
import { screenshotThemes } from './support/themeScreenshots.js';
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

// A branch `name` on the bare remote at its main, fetched into the clone.
function serverBranch({ seed, bare, work }, name) {
  git(seed, 'push', '-q', bare, `main:${name}`);
  git(work, 'fetch', '-q', 'origin');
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

  test('a new branch published from its dialog is on the bare origin and tracks it', async () => {
    const { bare, work } = bareAndClone(folder, 'published.git', 'publisher');
    git(work, 'checkout', '-q', '-b', 'feature/publish');
    commitFile(work, 'PLAN.md', 'plan\n', 'Plan to publish');
    const id = await add(work);

    const { page, context, problems } = await openPage(`#/repo/${id}`);
    await page.locator('[data-branch="feature/publish"]').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Publish feature/publish…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Publish feature/publish' });
    assert.equal(await dialog.getByRole('textbox', { name: 'Name on origin' }).inputValue(), 'feature/publish');
    await dialog.getByText("Creates origin/feature/publish on the server with 1 commit it doesn't have yet, and feature/publish tracks it.").waitFor();
    await screenshotThemes(page, screenshots, 'publish-dialog');
    await dialog.getByRole('button', { name: 'Publish to origin' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('region', { name: 'Status log' }).getByText('Published feature/publish to origin as feature/publish: 1 commit.').waitFor();
    const head = git(work, 'rev-parse', 'HEAD');
    assert.equal(git(folder, 'ls-remote', bare, 'refs/heads/feature/publish'), `${head}\trefs/heads/feature/publish`);
    assert.equal(git(work, 'rev-parse', '--abbrev-ref', '@{u}'), 'origin/feature/publish');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('publishing a branch its namesake on the server already has only tracks it', async () => {
    const { seed, bare, work } = bareAndClone(folder, 'namesake.git', 'tracker');
    serverBranch({ seed, bare, work }, 'topic');
    git(work, 'branch', '-q', '--no-track', 'topic', 'origin/topic');
    const id = await add(work);

    const { page, context, problems } = await openPage(`#/repo/${id}`);
    await page.locator('[data-branch="topic"]').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Publish topic…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Publish topic' });
    await dialog.getByText('origin/topic already has everything topic has.').waitFor();
    assert.deepEqual(await dialog.locator('.form-actions button').allTextContents(), ['Cancel', 'Track origin/topic']);
    await dialog.getByRole('button', { name: 'Track origin/topic' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(git(work, 'rev-parse', '--abbrev-ref', 'topic@{u}'), 'origin/topic');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a branch whose upstream was pruned is recreated there from the dialog', async () => {
    const { seed, bare, work } = bareAndClone(folder, 'recreated.git', 'recreator');
    serverBranch({ seed, bare, work }, 'topic');
    git(work, 'branch', '-q', '--track', 'topic', 'origin/topic');
    git(seed, 'push', '-q', bare, '--delete', 'topic');
    git(work, 'fetch', '-q', '--prune', 'origin');
    const id = await add(work);

    const { page, context, problems } = await openPage(`#/repo/${id}`);
    await page.locator('[data-branch="topic"]').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Push topic' }).click();
    const dialog = page.getByRole('dialog', { name: 'Recreate on the server' });
    await dialog.getByText("origin/topic isn't here any more (deleted on the server, or pruned). Push to recreate it?").waitFor();
    await dialog.getByRole('button', { name: 'Recreate' }).click();
    await dialog.waitFor({ state: 'detached' });
    const head = git(work, 'rev-parse', 'topic');
    await waitFor(() => git(folder, 'ls-remote', bare, 'refs/heads/topic').startsWith(head), 'topic on the remote again');
    assert.equal(git(work, 'rev-parse', '--abbrev-ref', 'topic@{u}'), 'origin/topic');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a branch deleted on the server once confirmed is gone there and stays here', async () => {
    const { bare, seed, work } = bareAndClone(folder, 'pruned.git', 'pruner');
    serverBranch({ seed, bare, work }, 'old');
    git(work, 'branch', '-q', '--track', 'old', 'origin/old');
    const id = await add(work);

    const { page, context, problems } = await openPage(`#/repo/${id}`);
    await page.locator('[data-branch="old"]').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Delete origin/old on the server…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Delete branch old on origin' });
    await dialog.getByText('Deletes branch old on origin, for everyone who uses that remote.').waitFor();
    await dialog.getByText('Your local branch old stays.').waitFor();
    await screenshotThemes(page, screenshots, 'delete-on-server');
    await dialog.getByRole('button', { name: 'Delete on the server' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('region', { name: 'Status log' }).getByText(/^Deleted branch old on origin\./).waitFor();
    assert.equal(git(folder, 'ls-remote', bare, 'refs/heads/old'), '');
    assert.equal(git(work, 'branch', '--list', 'old', '--format=%(refname)'), 'refs/heads/old');
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a lock held by someone else is forced open once confirmed', async () => {
    const lfs = await startLfsServer();
    try {
      lfs.setKnobs({ user: 'bob' });
      await lfs.call('POST', '/locks', { path: 'art/logo.psd' });
      lfs.setKnobs({ user: 'ada' });
      const { work } = bareAndClone(folder, 'locks.git', 'locker');
      writeFileSync(join(work, '.lfsconfig'), `[lfs]\n\turl = ${lfs.url}\n`);
      commitFile(work, '.gitattributes', '*.psd filter=lfs diff=lfs merge=lfs -text lockable\n', 'Keep art in LFS');
      git(work, 'add', '.lfsconfig');
      git(work, 'commit', '-q', '-m', 'Name the LFS server');
      const id = await add(work);

      const { page, context, problems } = await openPage(`#/repo/${id}`);
      const locks = page.getByRole('region', { name: 'Locks' });
      await locks.getByRole('button', { name: 'Refresh the locks' }).click();
      const row = locks.locator('.list-row', { hasText: 'art/logo.psd' });
      await row.getByText('bob').waitFor();
      await row.click({ button: 'right' });
      await page.getByRole('menuitem', { name: 'Unlock (bob holds it)…' }).click();
      const dialog = page.getByRole('dialog', { name: 'Unlock art/logo.psd' });
      await dialog.getByText(/^bob holds this lock\. Forcing it releases it for everyone/).waitFor();
      await screenshotThemes(page, screenshots, 'force-unlock');
      await dialog.getByRole('button', { name: 'Force unlock' }).click();
      await dialog.waitFor({ state: 'detached' });
      await locks.getByText('No files are locked.').waitFor();
      assert.deepEqual((await lfs.call('GET', '/locks')).locks, []);
      assert.deepEqual(problems, []);
      await context.close();
    } finally {
      await lfs.stop();
    }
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
      // A host on a port other than 22 is named as OpenSSH's known_hosts names it.
      await dialog.getByText(`fetcher: trust [127.0.0.1]:${sshd.port}`).waitFor();
      await screenshotThemes(page, screenshots, 'repo-question-900');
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

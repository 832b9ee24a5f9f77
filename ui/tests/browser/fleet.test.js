// The fleet screens against a real fleet: the test fleet server and two headless hosts, alpha
// (whose window the test drives) and beta, with git daemon remotes for their pushes. Alpha joins
// from Settings, takes command in Grendak, and hands beta's work over to itself.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium } from './support/browser.js';
import { startBrowserStack, stopBrowserStack } from './support/browserStack.js';
import { fleetCodes, fleetPassword } from './support/fleetServer.js';
import { commitFile, git } from './support/gitFixtures.js';
import { installHostBridge } from './support/hostBridge.js';
import { hostInvoke, hostProgram } from './support/hostProcess.js';
import { startGitDaemon } from './support/loopbackPeers.js';

const program = hostProgram();
const chromiumPath = findChromium();
const skip = !program ? 'morvik-test-host is not built: browser tests skipped' : !chromiumPath ? 'no chromium on PATH: browser tests skipped' : false;
const screenshots = process.env.MORVIK_SCREENSHOTS ?? join(tmpdir(), 'morvik-ui-screenshots');

async function eventually(check, what) {
  for (let i = 0; i < 1200; i++) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail(`timed out waiting for ${what}`);
}

async function shoot(page, name) {
  for (const theme of ['dark', 'light']) {
    await page.evaluate((value) => document.documentElement.setAttribute('data-theme', value), theme);
    await page.screenshot({ path: join(screenshots, `${name}-${theme}.png`) });
  }
}

describe('fleet screens', { skip }, () => {
  let stack;
  let folder;
  let daemon;
  let page;
  let context;
  const problems = [];
  const copies = {};

  // A served bare repository `name` with one commit, and a clone on each machine.
  function shared(name) {
    const bare = join(folder, `${name}.git`);
    const seed = join(folder, `${name}-seed`);
    git(folder, 'init', '-q', '-b', 'main', seed);
    commitFile(seed, 'README.md', 'hello\n', 'First');
    git(folder, 'clone', '-q', '--bare', seed, bare);
    const url = daemon.url(`${name}.git`);
    const a = join(folder, 'alpha', name);
    const b = join(folder, 'beta', name);
    for (const work of [a, b]) git(folder, 'clone', '-q', url, work);
    return { bare, a, b };
  }

  async function addWithProfile(host, paths) {
    const profile = (await hostInvoke(host, 'create_profile', { name: 'Work', color: '#a6e3a1' })).profiles[0];
    await hostInvoke(host, 'update_profile', {
      profileId: profile.id,
      name: 'Work',
      color: '#a6e3a1',
      useAgent: false,
      authorName: 'Ada',
      authorEmail: 'ada@example.com',
      alwaysMergeCommit: false,
    });
    for (const path of paths) await hostInvoke(host, 'add_repository', { profileId: profile.id, projectId: null, path });
  }

  before(async () => {
    stack = await startBrowserStack(program, chromiumPath, { fleet: true });
    folder = mkdtempSync(join(tmpdir(), 'morvik-ui-fleet-repos-'));
    mkdirSync(join(folder, 'alpha'));
    mkdirSync(join(folder, 'beta'));
    daemon = await startGitDaemon(folder, { push: true });
    copies.app = shared('app');
    copies.busy = shared('busy');
    // Alpha works on another branch; beta has work left on main.
    git(copies.app.a, 'switch', '-q', '-c', 'notes');
    writeFileSync(join(copies.app.b, 'plan.md'), 'the plan\n');
    await addWithProfile(stack.host, [copies.app.a, copies.busy.a]);
    await addWithProfile(stack.other, [copies.app.b, copies.busy.b]);
    await hostInvoke(stack.other, 'fleet_join', {
      joinString: stack.fleet.joinString,
      name: 'beta',
      password: fleetPassword,
      code: fleetCodes[1],
    });
    mkdirSync(screenshots, { recursive: true });
    context = await stack.browser.newContext({ viewport: { width: 1100, height: 760 } });
    page = await context.newPage();
    page.on('pageerror', (error) => problems.push(error.message));
    await page.addInitScript(installHostBridge, null);
  });

  after(async () => {
    await context?.close();
    await daemon?.stop();
    await stopBrowserStack(stack);
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test('alpha joins the fleet from Settings', async () => {
    await page.goto(`${stack.pages.url}#/settings`);
    await page.getByRole('navigation', { name: 'Settings sections' }).getByRole('button', { name: 'Fleet' }).click();
    const join = page.getByRole('button', { name: 'Join', exact: true });
    assert.equal(await join.isDisabled(), true);
    await page.getByLabel(/^Join string/).fill(stack.fleet.joinString);
    await page.getByLabel("This machine's name").fill('alpha');
    await page.getByLabel('Admin password').fill(fleetPassword);
    await page.getByLabel('Code from your authenticator, or a backup code').fill(fleetCodes[0]);
    await shoot(page, 'fleet-settings-join');
    await join.click();
    await page.getByText('Online', { exact: true }).waitFor();
    await page.getByText(stack.fleet.joinString).waitFor();
    await page.locator('.fleet-machines li', { hasText: 'beta' }).getByText('online').waitFor();
    await shoot(page, 'fleet-settings-joined');
    assert.deepEqual(problems, []);
  });

  test('alpha takes command, and a hand-over brings beta’s new commit onto alpha', async () => {
    // Each machine publishes what it sees of its repositories.
    for (const [host, side] of [
      [stack.host, 'a'],
      [stack.other, 'b'],
    ]) {
      for (const name of ['app', 'busy']) await hostInvoke(host, 'repo_status', { path: copies[name][side] });
    }
    await page.goto(`${stack.pages.url}#/grendak`);
    const take = page.getByRole('button', { name: 'Take command', exact: true });
    await page.getByLabel('Admin password').fill(fleetPassword);
    await page.getByLabel('Code from your authenticator, or a backup code').fill(fleetCodes[2]);
    await shoot(page, 'fleet-grendak-take-command');
    await take.click();
    await page.getByRole('button', { name: 'Stand down' }).waitFor();
    const grid = page.locator('.fleet-grid');
    await grid.getByRole('button', { name: /^notes/ }).waitFor();
    await grid.getByRole('button').filter({ hasText: '✎1' }).waitFor();
    assert.equal(await page.getByRole('button', { name: 'Hand over…' }).isDisabled(), true);

    await page.getByRole('checkbox', { name: 'Select app' }).check();
    await page.getByRole('button', { name: 'Hand over…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Hand over' });
    assert.equal(await dialog.getByRole('combobox').first().inputValue(), 'beta');
    assert.equal(await dialog.getByRole('combobox').nth(1).inputValue(), 'alpha');
    await dialog.getByText('✎1', { exact: true }).waitFor();
    await dialog.getByPlaceholder('Commit message for app').fill('Plan, handed over');
    await shoot(page, 'fleet-hand-over-dialog');
    await dialog.getByRole('button', { name: 'Hand over', exact: true }).click();

    const steps = page.getByRole('region', { name: 'Routine steps' });
    await steps.getByText('alpha · app · fast-forward').waitFor({ timeout: 20000 });
    const texts = await steps.locator('li').allInnerTexts();
    assert.deepEqual(
      texts.map((t) => t.split('\n')[0].trim().replace(/\s+/g, ' ')),
      ['alpha · app · check', 'beta · app · commit', 'beta · app · push', 'alpha · app · fetch', 'alpha · app · switch', 'alpha · app · fast-forward'],
    );
    assert.equal(await steps.locator('li.failed').count(), 0, texts.join('\n'));
    const handed = git(copies.app.b, 'rev-parse', 'HEAD');
    assert.equal(git(copies.app.a, 'log', '-1', '--format=%H'), handed);
    assert.equal(git(copies.app.b, 'log', '-1', '--format=%s'), 'Plan, handed over');
    assert.equal(git(copies.app.a, 'branch', '--show-current'), 'main');
    assert.equal(git(folder, 'ls-remote', copies.app.bare, 'refs/heads/main').split('\t')[0], handed);
    await grid.getByRole('button', { name: /^main/ }).first().waitFor();
    await shoot(page, 'fleet-grendak-handed-over');

    // Two files changed on alpha since it last reported: the check stops the hand-over there.
    const beforeBusy = git(copies.busy.b, 'rev-parse', 'HEAD');
    writeFileSync(join(copies.busy.a, 'one.txt'), '1\n');
    writeFileSync(join(copies.busy.a, 'two.txt'), '2\n');
    await page.getByRole('checkbox', { name: 'Select app' }).uncheck();
    await page.getByRole('checkbox', { name: 'Select busy' }).check();
    await page.getByRole('button', { name: 'Hand over…' }).click();
    await dialog.getByRole('button', { name: 'Hand over', exact: true }).click();
    await steps.getByText("Stopped at the first step that couldn't proceed; every step before it is done.").waitFor({ timeout: 20000 });
    assert.deepEqual(
      (await steps.locator('li').allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim()),
      ['alpha · busy · check 2 uncommitted files on alpha: commit or discard them there first'],
    );
    assert.equal(git(copies.busy.b, 'rev-parse', 'HEAD'), beforeBusy);
    await shoot(page, 'fleet-grendak-stopped');

    // Beta's repositories, asked of beta itself.
    const machines = page.getByRole('region', { name: 'Machines' });
    await machines.getByRole('button', { name: /^beta/ }).click();
    for (const name of ['app', 'busy']) {
      await machines.getByRole('button').filter({ hasText: `Work · ${daemon.url(`${name}.git`)}` }).waitFor();
    }
    assert.deepEqual(problems, []);
  });
});

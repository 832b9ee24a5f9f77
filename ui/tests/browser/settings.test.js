// The settings screen, the help pane and the tour in headless Chromium against the real back end:
// Git settings saved and shown in the generated file, a used known host removed only by its exact
// name, agent levels filling the summaries, help search and going to topics, the practice
// repository, and screenshots of both themes at two widths.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium } from './support/browser.js';
import { installHostBridge } from './support/hostBridge.js';
import { hostInvoke, hostProgram } from './support/hostProcess.js';
import { startBrowserStack, stopBrowserStack } from './support/browserStack.js';

const program = hostProgram();
const chromiumPath = findChromium();
const skip = !program ? 'morvik-test-host is not built: browser tests skipped' : !chromiumPath ? 'no chromium on PATH: browser tests skipped' : false;
const screenshots = process.env.MORVIK_SCREENSHOTS ?? join(tmpdir(), 'morvik-ui-screenshots');
const knownHost = 'git.example.com';

describe('settings, help and tour', { skip }, () => {
  let host;
  let dist;
  let pages;
  let browser;
  let repoFolder;

  before(async () => {
    ({ dist, host, pages, browser } = await startBrowserStack(program, chromiumPath));
    repoFolder = mkdtempSync(join(tmpdir(), 'morvik-ui-settings-'));
    const repo = join(repoFolder, 'api-server');
    execFileSync('git', ['init', '-q', '-b', 'main', repo]);
    execFileSync('git', ['-C', repo, 'remote', 'add', 'origin', `git@${knownHost}:team/api-server.git`]);
    const library = await hostInvoke(host, 'create_profile', { name: 'Work', color: '#f5c2e7' });
    const profileId = library.profiles[0].id;
    const withProject = await hostInvoke(host, 'create_project', { profileId, name: 'Platform' });
    await hostInvoke(host, 'add_repository', { profileId, projectId: withProject.projects[0].id, path: repo });
    mkdirSync(screenshots, { recursive: true });
  });

  after(async () => {
    await stopBrowserStack({ browser, pages, host, dist });
    if (repoFolder) rmSync(repoFolder, { recursive: true, force: true });
  });

  async function openPage(hash = '', { width = 1280, height = 800, theme } = {}) {
    const context = await browser.newContext({ viewport: { width, height } });
    context.setDefaultTimeout(10000);
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.addInitScript(installHostBridge, null);
    if (theme) {
      await page.addInitScript((text) => localStorage.setItem('morvik:appearance', text), JSON.stringify({ theme }));
    }
    await page.goto(`${pages.url}${hash}`);
    await page.getByRole('heading', { name: 'Morvik', level: 1 }).waitFor();
    return { page, context, problems };
  }

  const pane = (page) => page.getByRole('complementary', { name: 'Help' });

  test('help: search ranks the status log first; F1 after a help link reopens at that topic', async () => {
    const { page, context, problems } = await openPage('#/settings');
    await page.keyboard.press('F1');
    const search = pane(page).getByRole('searchbox', { name: 'Search Help' });
    await search.waitFor();
    assert.equal(await search.evaluate((el) => el === document.activeElement), true);

    await search.fill('  STATUS   log ');
    const titles = pane(page).locator('.help-topic-name');
    await titles.first().waitFor();
    assert.equal(await titles.first().textContent(), 'The status log');
    assert.ok((await titles.count()) > 1);
    await search.fill('no such words here');
    await pane(page).getByText('No topic matches “no such words here”.').waitFor();
    await search.press('Escape');
    assert.equal(await search.inputValue(), '');
    await search.press('Escape');
    await pane(page).waitFor({ state: 'detached' });

    await page.locator('#settings-appearance').getByRole('button', { name: 'Help: Appearance' }).click();
    const title = pane(page).getByRole('button', { name: 'Appearance', exact: true });
    await title.waitFor();
    assert.equal(await title.evaluate((el) => el === document.activeElement), true);
    assert.match(await title.getAttribute('class'), /flash/);
    await pane(page).getByText('Theme, size and accent, applied at once.').waitFor();

    await page.keyboard.press('F1');
    await pane(page).waitFor({ state: 'detached' });
    await page.keyboard.press('F1');
    const again = pane(page).getByRole('button', { name: 'Appearance', exact: true });
    await again.waitFor();
    assert.match(await again.getAttribute('class'), /flash/);

    await pane(page).getByRole('button', { name: 'Agent access' }).click();
    await pane(page).getByRole('button', { name: 'levels', exact: true }).click();
    await pane(page).getByRole('button', { name: 'Agent levels', exact: true }).waitFor();
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('activity log days: a refused number shows the back end\'s text; the stepper sends the next day', async () => {
    const { page, context } = await openPage('#/settings');
    const section = page.locator('#settings-log');
    const days = section.getByRole('spinbutton', { name: 'Days' });
    await days.fill('0');
    await days.press('Enter');
    await days.blur();
    await section.getByRole('alert').filter({ hasText: 'keep logs for 1 to 365 days' }).waitFor();
    assert.equal(await section.getByRole('button', { name: 'One day fewer' }).isDisabled(), true);
    await section.getByRole('button', { name: 'One day more' }).click();
    await page.waitForFunction(() => !document.querySelector('#settings-log [role=alert]'));
    assert.equal(await days.inputValue(), '1');
    assert.equal(await hostInvoke(host, 'log_days'), 1);
    await hostInvoke(host, 'set_log_days', { days: 7 });
    await context.close();
  });

  test('Git settings: an edit saved ends in the generated file', async () => {
    const { page, context } = await openPage('#/settings');
    const section = page.locator('#settings-git');
    await section.getByText('nothing set: git’s own behaviour').waitFor();
    await section.getByRole('button', { name: 'Git settings', exact: true }).click();
    await section.getByRole('combobox', { name: 'Line endings' }).selectOption('input');
    await section.getByText('Changing line endings can make files show as modified; files already checked out aren’t rewritten.').waitFor();
    await section.getByRole('button', { name: 'Advanced' }).click();
    await section.getByRole('textbox', { name: 'Other git settings' }).fill('pull.rebase = true\nbroken');
    await section.getByText('Line 2: write it as key = value').waitFor();
    await section.getByRole('textbox', { name: 'Other git settings' }).fill('pull.rebase = true');
    await section.getByRole('button', { name: 'Save' }).click();
    await section.getByText('Saved: the next operation in each repository uses it.').waitFor();
    assert.deepEqual((await hostInvoke(host, 'get_library')).git, { values: { autocrlf: 'input' }, raw: { 'pull.rebase': 'true' } });
    await section.getByRole('button', { name: 'The file Morvik writes' }).click();
    const preview = section.locator('pre.preview');
    await preview.filter({ hasText: 'autocrlf' }).waitFor();
    assert.match(await preview.textContent(), /autocrlf = input/);
    assert.match(await preview.textContent(), /rebase = true/);
    await context.close();
  });

  test('known hosts: a used host is removed only once its exact name is typed', async () => {
    await hostInvoke(host, 'set_host_published_keys', { host: knownHost, url: `https://${knownHost}/keys` });
    const { page, context } = await openPage('#/settings');
    const section = page.locator('#settings-hosts');
    await section.getByText('used by api-server').waitFor();
    await section.getByRole('button', { name: 'Remove' }).click();
    const dialog = page.getByRole('dialog', { name: `Remove ${knownHost}?` });
    await dialog.getByText('Used by api-server.').waitFor();
    const remove = dialog.getByRole('button', { name: 'Remove' });
    const field = dialog.getByRole('textbox');
    assert.equal(await remove.isDisabled(), true);
    await field.fill('GIT.example.com');
    assert.equal(await remove.isDisabled(), true);
    await field.fill(`  ${knownHost} `);
    await remove.click();
    await section.getByText('None yet. A host is added the first time you trust it.').waitFor();
    assert.deepEqual((await hostInvoke(host, 'known_hosts')).hosts, []);
    await context.close();
  });

  test('agent access: a level fills the columns and the summaries', async () => {
    const { page, context } = await openPage('#/settings');
    const section = page.locator('#settings-agents');
    const row = section.locator('.repo-row', { hasText: 'api-server' });
    await row.getByText('Closed').waitFor();
    await section.locator('.repo-row', { hasText: 'Every repository' }).getByRole('button', { name: 'Permissions…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Agent permissions — Morvik' });
    await dialog.getByRole('combobox').selectOption('write_ask');
    await dialog.locator('tr.group-row', { hasText: 'Working tree' }).locator('td.result').getByText('Ask').waitFor();
    await dialog.getByRole('button', { name: 'Close' }).click();
    await row.getByText('Reads, fetches, changes (asks)').waitFor();
    await section.getByText('Open to agents: 1 · can change 1 · can push 0 (0 without asking)').waitFor();

    await row.getByRole('button', { name: 'Permissions for api-server' }).click();
    const repoDialog = page.getByRole('dialog', { name: 'Agent permissions — Work › Platform › api-server' });
    const heads = await repoDialog.locator('thead th').allInnerTexts();
    assert.deepEqual(
      heads.map((h) => h.trim().split('\n')[0]),
      ['Action', 'Morvik', 'Profile', 'Project', 'Repository', 'Result'],
    );
    const remote = repoDialog.locator('tr.group-row', { hasText: 'Remote' });
    await remote.locator('button.cell').last().click();
    await repoDialog.getByRole('alert').waitFor();
    assert.match(await repoDialog.getByRole('alert').textContent(), /declined|asks|confirm/i);
    await repoDialog.getByRole('button', { name: 'Close' }).click();
    await repoDialog.waitFor({ state: 'detached' }).catch(() => {});
    const stored = await hostInvoke(host, 'get_agent_access');
    assert.equal(stored.morvik.working_tree, 'ask');
    await context.close();
  });

  test('tour: making the practice repository opens it, and a rebuild clears the ticks', async () => {
    const { page, context } = await openPage();
    await page.keyboard.press('F1');
    await pane(page).getByRole('button', { name: 'Tour' }).click();
    const make = pane(page).getByRole('button', { name: 'Make the practice repository' });
    await make.waitFor();
    assert.equal(await pane(page).locator('.tour-actions button').count(), 1);
    await make.click();
    await page.waitForURL(/#\/repo\//);
    await pane(page).getByRole('button', { name: 'Open it' }).waitFor();
    const practice = await hostInvoke(host, 'practice_status');
    assert.equal(page.url().endsWith(`#/repo/${practice.repo_id}`), true);
    assert.equal(await pane(page).locator('.tour-path').getAttribute('title'), practice.path);
    await pane(page).getByRole('button', { name: '1. The Library and profiles' }).click();
    const box = pane(page).getByRole('checkbox').first();
    await box.check();
    assert.equal((await page.evaluate(() => JSON.parse(localStorage.getItem('morvik:tour-checked')))).length, 1);
    await pane(page).getByRole('button', { name: 'Rebuild' }).click();
    await pane(page).getByText('Throw away what the exercises changed, and start over?').waitFor();
    await pane(page).getByRole('button', { name: 'Rebuild' }).click();
    await pane(page).getByRole('button', { name: 'Open it' }).waitFor();
    await page.waitForFunction(() => localStorage.getItem('morvik:tour-checked') === '[]');
    assert.equal(await box.isChecked(), false);
    await context.close();
  });

  test('screenshots: settings and help, dark and light at 900 and 1280 wide', async () => {
    for (const theme of ['dark', 'light']) {
      for (const width of [900, 1280]) {
        const { page, context } = await openPage('#/settings', { width, theme });
        await page.locator('#settings-agents').getByText('Every repository').waitFor();
        await page.screenshot({ path: join(screenshots, `settings-${theme}-${width}.png`) });
        await page.getByRole('navigation', { name: 'Settings sections' }).getByRole('button', { name: 'Git settings', exact: true }).click();
        await page.locator('#settings-git').getByRole('button', { name: 'Git settings', exact: true }).click();
        await page.screenshot({ path: join(screenshots, `settings-git-${theme}-${width}.png`) });
        await page.locator('#settings-agents').getByRole('button', { name: 'Permissions for api-server' }).click();
        const dialog = page.getByRole('dialog');
        await dialog.locator('button.fold').first().click();
        await page.screenshot({ path: join(screenshots, `agent-permissions-${theme}-${width}.png`) });
        await dialog.getByRole('button', { name: 'Close' }).click();
        await page.locator('#settings-hosts').getByRole('button', { name: 'Help: Known hosts' }).click();
        await pane(page).getByRole('button', { name: 'Tour' }).click();
        await pane(page).getByRole('button', { name: '3. Changes and commits' }).click();
        await page.screenshot({ path: join(screenshots, `help-${theme}-${width}.png`) });
        await context.close();
      }
    }
    console.log(`# screenshots in ${screenshots}`);
  });
});

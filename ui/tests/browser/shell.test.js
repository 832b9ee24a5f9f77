// The application shell in headless Chromium against the real back end: start-up under the
// window's content security policy, the library read, the theme kept in the host's data folder,
// the header, the quick switcher, the context menu's placement, the status log, and screenshots
// of both themes at two widths.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium, launchChromium } from './support/browser.js';
import { startDevServer } from './support/devServer.js';
import { installHostBridge } from './support/hostBridge.js';
import { hostInvoke, hostProgram, startHost } from './support/hostProcess.js';
import { startBrowserStack, stopBrowserStack } from './support/browserStack.js';
import { waitFor } from './support/waitFor.js';

const program = hostProgram();
const chromiumPath = findChromium();
const skip = !program
  ? 'morvik-test-host is not built (make test builds it, or set MORVIK_TEST_HOST): browser tests skipped'
  : !chromiumPath
    ? 'no chromium on PATH: browser tests skipped'
    : false;
if (skip) console.log(`# ${skip}`);

const screenshots = process.env.MORVIK_SCREENSHOTS ?? join(tmpdir(), 'morvik-ui-screenshots');

describe('application shell', { skip }, () => {
  let host;
  let dist;
  let pages;
  let browser;
  let repoFolder;

  before(async () => {
    ({ dist, host, pages, browser } = await startBrowserStack(program, chromiumPath));
    repoFolder = mkdtempSync(join(tmpdir(), 'morvik-ui-repo-'));
    execFileSync('git', ['init', '-q', '-b', 'main', join(repoFolder, 'api-server')]);
    const library = await hostInvoke(host, 'create_profile', { name: 'Work', color: '#f5c2e7' });
    const profileId = library.profiles[0].id;
    const withProject = await hostInvoke(host, 'create_project', { profileId, name: 'Platform' });
    await hostInvoke(host, 'add_repository', {
      profileId,
      projectId: withProject.projects[0].id,
      path: join(repoFolder, 'api-server'),
    });
    mkdirSync(screenshots, { recursive: true });
  });

  after(async () => {
    await stopBrowserStack({ browser, pages, host, dist });
    if (repoFolder) rmSync(repoFolder, { recursive: true, force: true });
  });

  async function openPage(url, { width = 1280, height = 800, appearance, statusLog, token = null } = {}) {
    const context = await browser.newContext({ viewport: { width, height } });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    // Commands the back end does not offer yet answer 400; what matters here is a script the page
    // could not run or a resource the policy refused.
    page.on('console', (message) => {
      if (message.type() === 'error' && /Content Security Policy|Refused to/i.test(message.text())) {
        problems.push(message.text());
      }
    });
    await page.addInitScript(installHostBridge, token);
    const stored = { appearance, 'status-log': statusLog };
    for (const [name, value] of Object.entries(stored)) {
      if (value === undefined) continue;
      await page.addInitScript(([key, text]) => localStorage.setItem(key, text), [`morvik:${name}`, JSON.stringify(value)]);
    }
    await page.goto(url);
    await page.getByRole('heading', { name: 'Morvik', level: 1 }).waitFor();
    return { page, context, problems };
  }

  test('starts under the policy, reads the real library and shows the header', async () => {
    const { page, context, problems } = await openPage(pages.url);
    assert.equal(await page.title(), 'Morvik');
    assert.equal(await page.locator('html').getAttribute('data-theme'), 'dark');
    await page.getByRole('button', { name: 'Help', exact: true }).waitFor();
    await page.getByRole('button', { name: 'Settings' }).waitFor();
    assert.equal(await page.locator('.key-hint').textContent(), 'Ctrl+P');

    await page.keyboard.press('Control+p');
    const switcher = page.getByRole('dialog', { name: 'Switch repository' });
    await switcher.getByRole('option').first().waitFor();
    assert.deepEqual(await switcher.locator('.switcher-trail').allTextContents(), ['Work › Platform › api-server']);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a page load asks the host nothing it refuses: the theme goes to its data folder as in the window', async () => {
    const kept = join(host.dataDir, 'window-theme');
    for (const theme of ['light', 'dark']) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      const refused = [];
      page.on('response', (response) => {
        if (response.status() >= 400) refused.push(`${response.status()} ${decodeURIComponent(response.url())}`);
      });
      await page.addInitScript(installHostBridge, null);
      await page.addInitScript((text) => localStorage.setItem('morvik:appearance', text), JSON.stringify({ theme }));
      await page.goto(pages.url);
      await page.getByRole('heading', { name: 'Morvik', level: 1 }).waitFor();
      await page.getByText('api-server').first().waitFor();
      await waitFor(() => existsSync(kept) && readFileSync(kept, 'utf8') === theme, `window-theme holds ${theme}`);
      assert.deepEqual(refused, []);
      await context.close();
    }
  });

  test('a light start paints light from its first frame, even when the application module comes late', async () => {
    const context = await browser.newContext({ viewport: { width: 900, height: 600 } });
    const page = await context.newPage();
    await page.addInitScript(installHostBridge, null);
    await page.addInitScript(() => {
      localStorage.setItem('morvik:appearance', JSON.stringify({ theme: 'light' }));
      // The body's background in every frame until the application is mounted.
      window.__FRAMES__ = [];
      const look = () => {
        if (document.body) window.__FRAMES__.push(getComputedStyle(document.body).backgroundColor);
        if (!document.querySelector('#app')?.children.length) requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    // A busy machine: the module arrives late.
    await page.route(/\/assets\/index-[^/]*\.js$/, async (route) => {
      await new Promise((done) => setTimeout(done, 400));
      await route.continue();
    });
    await page.goto(pages.url);
    await page.getByRole('heading', { name: 'Morvik', level: 1 }).waitFor();
    const frames = await page.evaluate(() => window.__FRAMES__);
    assert.ok(frames.length > 0, 'frames were seen');
    assert.deepEqual([...new Set(frames)], ['rgb(239, 241, 245)']);
    await context.close();
  });

  test("the headless host's own page, its embedded front end, shows the shell reading the library", async () => {
    const served = await fetch(`${host.url}/`);
    assert.match(served.headers.get('content-security-policy'), /script-src 'self' 'sha256-/);
    const { page, context, problems } = await openPage(`${host.url}/`, { token: host.token });
    assert.equal(await page.title(), 'Morvik');
    await page.keyboard.press('Control+p');
    const switcher = page.getByRole('dialog', { name: 'Switch repository' });
    await switcher.getByRole('option').first().waitFor();
    assert.deepEqual(await switcher.locator('.switcher-trail').allTextContents(), ['Work › Platform › api-server']);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('Ctrl+P opens and closes the quick switcher, which filters and goes to the chosen repository', async () => {
    const { page, context } = await openPage(pages.url);
    await page.keyboard.press('Control+p');
    const switcher = page.getByRole('dialog', { name: 'Switch repository' });
    const input = switcher.getByPlaceholder('Jump to a repository…');
    await input.waitFor();
    assert.equal(await input.evaluate((el) => el === document.activeElement), true);

    await input.fill('platform nothing-like-this');
    await switcher.getByText('No repository matches.').waitFor();
    await input.fill('work api');
    await switcher.getByRole('option', { selected: true }).waitFor();
    await page.keyboard.press('Enter');
    await page.waitForURL(/#\/repo\//);
    assert.equal(await switcher.count(), 0);

    await page.keyboard.press('Control+P');
    await switcher.waitFor();
    assert.equal(await switcher.locator('[aria-current="true"]').count(), 1);
    await page.keyboard.press('F1');
    assert.equal(await page.getByRole('button', { name: 'Help', exact: true }).getAttribute('aria-pressed'), 'true');
    await page.keyboard.press('Control+p');
    await switcher.waitFor({ state: 'detached' });
    await context.close();
  });

  test('the status log offers the repository tab only in a repository', async () => {
    const { page, context } = await openPage(pages.url);
    await page.evaluate(() => localStorage.setItem('morvik:status-log', '{"expanded":false,"height":180,"tab":"repo"}'));
    await page.reload();
    const log = page.getByRole('region', { name: 'Status log' });
    const tabs = log.getByRole('tablist', { name: 'Which log' });
    await tabs.waitFor();
    assert.deepEqual(await tabs.getByRole('tab').allTextContents(), ['Agents', 'All']);
    assert.equal(await tabs.getByRole('tab', { name: 'Agents' }).getAttribute('aria-selected'), 'true');
    await log.getByText("What agents do through Morvik's MCP server, in any repository, is reported here.").waitFor();

    const repoId = (await hostInvoke(host, 'get_library')).repos[0].id;
    await page.goto(`${pages.url}#/repo/${repoId}`);
    await tabs.getByRole('tab', { name: 'This repository' }).waitFor();
    assert.equal(await tabs.getByRole('tab', { name: 'This repository' }).getAttribute('aria-selected'), 'true');
    await log.getByRole('button', { name: 'Show the whole log' }).click();
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('morvik:status-log')));
    assert.deepEqual(stored, { expanded: true, height: 180, tab: 'repo' });
    await context.close();
  });

  test('the collapsed status log opens on its newest line over a list read on an earlier screen', async () => {
    const repoId = (await hostInvoke(host, 'get_library')).repos[0].id;
    for (let i = 1; i <= 12; i += 1) {
      await hostInvoke(host, 'log_append', { repoId, kind: 'info', text: `Line ${i} of the kept log`, commands: [] });
    }
    const statusLog = { expanded: false, height: 180, tab: 'all' };
    const { page, context } = await openPage(pages.url, { statusLog });
    const log = page.getByRole('region', { name: 'Status log' });
    await log.getByText('Line 12 of the kept log').waitFor();
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.waitForURL(/#\/settings/);
    await page.goto(`${pages.url}#/repo/${repoId}`);
    await log.getByText('Line 12 of the kept log').waitFor();
    // However long the layout takes, the list must come to rest on its newest line.
    const lines = await log.locator('.status-log-lines').elementHandle();
    const below = (el) => el.scrollHeight - el.scrollTop - el.clientHeight;
    const settled = await page
      .waitForFunction((el) => el.scrollHeight - el.scrollTop - el.clientHeight <= 4, lines, { timeout: 30000 })
      .then(() => true, () => false);
    assert.ok(settled, `the newest line is ${await lines.evaluate(below)}px below the visible part`);
    await context.close();
  });

  test('the switcher field shows the focus ring, inside the popup that clips what lies outside', async () => {
    const { page, context } = await openPage(pages.url);
    await page.keyboard.press('Control+p');
    const input = page.getByRole('dialog', { name: 'Switch repository' }).getByPlaceholder('Jump to a repository…');
    await input.waitFor();
    const ring = await input.evaluate((el) => {
      const style = getComputedStyle(el);
      return { style: style.outlineStyle, width: style.outlineWidth, offset: style.outlineOffset };
    });
    assert.deepEqual(ring, { style: 'solid', width: '2px', offset: '-2px' });
    await context.close();
  });

  test('the status log shows a real log_append and its "log-entry" event', async () => {
    const { page, context } = await openPage(pages.url);
    const log = page.getByRole('region', { name: 'Status log' });
    await log.getByRole('tab', { name: 'All' }).click();
    const repoId = (await hostInvoke(host, 'get_library')).repos[0].id;
    await hostInvoke(host, 'log_append', {
      repoId,
      kind: 'success',
      text: 'Committed <b>bold</b> on main',
      commands: ['git commit -m "x"'],
    });
    await log.getByText('Committed <b>bold</b> on main').waitFor();
    await log.getByText('git commit -m "x"').waitFor();
    await log.getByRole('button', { name: 'Copy the command' }).first().click();
    const copied = await page.evaluate(() => window.__MORVIK_SHELL_CALLS__.at(-1));
    assert.deepEqual(copied, { command: 'write_text', args: { text: 'git commit -m "x"' } });

    await page.reload();
    const reread = page.getByRole('region', { name: 'Status log' });
    await reread.getByText('Committed <b>bold</b> on main').waitFor();
    await context.close();
  });

  test('screenshots: dark and light at 900 and 1280 wide', async () => {
    const repoId = (await hostInvoke(host, 'get_library')).repos[0].id;
    await hostInvoke(host, 'log_append', { repoId, kind: 'info', text: 'Already up to date.', commands: [] });
    await hostInvoke(host, 'log_append', {
      repoId,
      kind: 'error',
      text: 'a job is already running for /src/api-server',
      commands: [],
    });
    await hostInvoke(host, 'log_append', {
      repoId,
      kind: 'success',
      text: 'Committed Add the health check on main',
      commands: ['git add -- src/health.rs', 'git commit -m "Add the health check"'],
    });
    const statusLog = { expanded: true, height: 220, tab: 'all' };
    for (const theme of ['dark', 'light']) {
      for (const width of [900, 1280]) {
        const { page, context } = await openPage(pages.url, { width, appearance: { theme }, statusLog });
        assert.equal(await page.locator('html').getAttribute('data-theme'), theme);
        await page.screenshot({ path: join(screenshots, `shell-${theme}-${width}.png`) });
        await page.keyboard.press('Control+p');
        await page.getByRole('option').first().waitFor();
        await page.screenshot({ path: join(screenshots, `switcher-${theme}-${width}.png`) });
        await context.close();
      }
    }
    console.log(`# screenshots in ${screenshots}`);
  });
});

describe('context menu placement', { skip }, () => {
  let host;
  let dev;
  let browser;

  before(async () => {
    host = await startHost(program);
    dev = await startDevServer(host);
    browser = await launchChromium(chromiumPath);
  });

  after(async () => {
    await browser?.close();
    await dev?.close();
    await host?.stop();
  });

  test('a menu opened at the bottom-right corner ends 4 pixels inside the window', async () => {
    const context = await browser.newContext({ viewport: { width: 900, height: 600 } });
    const page = await context.newPage();
    await page.addInitScript(installHostBridge);
    await page.goto(dev.url);
    await page.getByRole('heading', { name: 'Morvik', level: 1 }).waitFor();
    await page.evaluate(async () => {
      const { useContextMenu } = await import('/src/shell/useContextMenu.js');
      const items = [
        { label: 'Check out', icon: 'branch', run: () => (window.__picked = 'checkout') },
        'divider',
        { label: 'Delete…', icon: 'trash', danger: true, disabled: 'It is checked out' },
      ];
      document.addEventListener('contextmenu', (event) => useContextMenu().open(event, items));
    });
    await page.mouse.click(899, 599, { button: 'right' });
    const menu = page.locator('.menu-host');
    await menu.waitFor();
    await page.waitForFunction(() => {
      const r = document.querySelector('.menu-host').getBoundingClientRect();
      return Math.round(r.right) === 896 && Math.round(r.bottom) === 596;
    });
    const disabled = page.getByRole('menuitem', { name: 'Delete…' });
    assert.equal(await disabled.getAttribute('title'), 'It is checked out');
    await disabled.click({ force: true });
    await menu.waitFor();
    await page.getByRole('menuitem', { name: 'Check out' }).click();
    await menu.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => window.__picked), 'checkout');

    await page.mouse.click(450, 300, { button: 'right' });
    await menu.waitFor();
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    await context.close();
  });
});

// Reads that never block the view, in headless Chromium against the real back end, on a line of
// 200,000 commits without a commit-graph, where a filter that matches nothing reads every commit:
// a filter typed key by key, each key's read given up in the back end once the next key replaced
// it; a commit's context asked on hover, given up when the pointer leaves its row, also while it
// still waits behind the repository's other reads. What is asserted is what is asked and
// answered, never a duration.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium } from './support/browser.js';
import { git, makeBareLine } from './support/gitFixtures.js';
import { installHostBridge } from './support/hostBridge.js';
import { hostInvoke, hostProgram } from './support/hostProcess.js';
import { startBrowserStack, stopBrowserStack } from './support/browserStack.js';
import { waitFor } from './support/waitFor.js';
import { makeWorkProfile } from './support/workProfile.js';

const program = hostProgram();
const chromiumPath = findChromium();
const skip = !program ? 'morvik-test-host is not built: browser tests skipped' : !chromiumPath ? 'no chromium on PATH: browser tests skipped' : false;

const HISTORY = 200_000;
const givenUp = 'the read was given up: a newer one replaced it';

describe('reads that never block the view', { skip }, () => {
  let stack;
  let folder;
  let line;
  let lineId;

  before(async () => {
    stack = await startBrowserStack(program, chromiumPath);
    folder = mkdtempSync(join(tmpdir(), 'morvik-ui-reads-'));
    const profile = await makeWorkProfile(stack.host);
    line = await makeBareLine(join(folder, 'line'), HISTORY);
    const library = await hostInvoke(stack.host, 'add_repository', { profileId: profile.id, projectId: null, path: line });
    lineId = library.repos.find((r) => r.path === line).id;
  });

  after(async () => {
    await stopBrowserStack(stack);
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  async function openLine() {
    const context = await stack.browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.addInitScript(installHostBridge, null);
    await page.goto(`${stack.pages.url}#/repo/${lineId}`);
    await page.getByRole('listbox', { name: 'Commits' }).getByRole('option').filter({ hasText: `Commit ${HISTORY}` }).waitFor();
    return { page, context, problems };
  }

  test('a filter typed key by key gives up each read the next key replaced', async () => {
    const { page, context, problems } = await openLine();
    const answers = [];
    page.on('response', async (response) => {
      if (!response.url().endsWith('/invoke/commit_log')) return;
      const author = JSON.parse(response.request().postData()).filter?.author;
      if (author) answers.push({ author, ok: response.ok(), body: await response.json() });
    });
    await page.getByRole('button', { name: 'Filter by author' }).click();
    const bar = page.getByRole('search');
    // Slower than the bar's pause before it reads, quicker than a read of the whole line.
    await bar.getByPlaceholder('Name or email').pressSequentially('Nobody', { delay: 400 });
    await bar.getByRole('status').filter({ hasText: '0 matching' }).waitFor({ timeout: 120_000 });
    await waitFor(() => answers.some((a) => a.author === 'Nobody'), 'the last read');
    const replaced = answers.filter((a) => a.author !== 'Nobody');
    assert.ok(replaced.length >= 1, JSON.stringify(answers));
    for (const a of replaced) assert.deepEqual({ author: a.author, ok: a.ok, body: a.body }, { author: a.author, ok: false, body: givenUp });
    const last = answers.find((a) => a.author === 'Nobody');
    assert.equal(last.ok, true);
    assert.deepEqual(last.body.rows, []);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a hover read is given up when the pointer leaves, also while it waits behind other reads', async () => {
    const { page, context, problems } = await openLine();
    // The window: leaving a row whose context is on its way gives it up.
    const sent = [];
    const held = [];
    await page.route('**/invoke/commit_context', (route) => {
      sent.push('commit_context');
      held.push(new Promise((resolve) => setTimeout(resolve, 400)).then(() => route.continue()));
    });
    page.on('request', (request) => {
      if (request.url().endsWith('/invoke/cancel_commit_context')) sent.push('cancel_commit_context');
    });
    await page.getByRole('listbox', { name: 'Commits' }).getByRole('option').nth(5).hover();
    await waitFor(() => sent.includes('commit_context'), "the hover's read");
    await page.mouse.move(1, 790);
    await waitFor(() => sent.includes('cancel_commit_context'), 'the cancel');
    await Promise.all(held);
    await page.unroute('**/invoke/commit_context');

    // The back end: sixteen filtered reads hold the repository's four places and wait for them; a
    // hover's read asked then waits behind them all, and the cancel gives it up before it runs.
    const deep = git(line, 'rev-parse', 'main~150000');
    const answered = await page.evaluate(
      async ({ path, id }) => {
        const { invoke } = window.__MORVIK_INTERNALS__;
        const order = [];
        const note = (name, call) =>
          call.then(
            () => order.push(`${name}: answered`),
            (error) => order.push(`${name}: ${error}`),
          );
        const filter = { author: 'nobody', since: null, until: null };
        const reads = Array.from({ length: 16 }, (_, k) => k).map((k) => note(`filter ${k}`, invoke('commit_log', { path, skip: k, limit: 1, filter })));
        await new Promise((resolve) => setTimeout(resolve, 50));
        const hover = note('hover', invoke('commit_context', { path, id }));
        await new Promise((resolve) => setTimeout(resolve, 50));
        await invoke('cancel_commit_context', { path });
        await Promise.all([...reads, hover]);
        return order;
      },
      { path: line, id: deep },
    );
    // Given up while the filtered reads still held the places, and those went on to their answers.
    const hover = answered.indexOf(`hover: ${givenUp}`);
    assert.ok(hover >= 0 && hover < answered.length - 1, JSON.stringify(answered));
    assert.equal(answered.filter((a) => a.endsWith(': answered')).length, 16, JSON.stringify(answered));
    assert.deepEqual(problems, []);
    await context.close();
  });
});

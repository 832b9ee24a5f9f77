// The repository view at scale, in the real front end through the headless host and Playwright
// with Debian's Chromium:
//   - a page of the history's rows at its start, middle and end: what the front end adds to the
//     page's commit_log (from the scroll to the request, and from the answer to the drawn rows),
//     and the page's web process (its memory, the JavaScript heap) after visiting all three;
//   - a repository with 2,000 branches: opening it and switching to it from a small one, beside
//     the open_repository they wait for, against one render of the small repository.
//
//     node bench/repo_view_scale.mjs [--host=build/morvik-test-host] [--size=1000000] [--runs=7]
//
// It makes its repositories in a temporary folder (git fast-import) and reports; it never fails.
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { findChromium, launchChromiumServer } from '../ui/tests/browser/support/browser.js';
import { buildFrontEnd } from '../ui/tests/browser/support/buildFrontEnd.js';
import { commitFile, git, makeBareLine, makeManyBranches } from '../ui/tests/browser/support/gitFixtures.js';
import { installHostBridge } from '../ui/tests/browser/support/hostBridge.js';
import { hostInvoke, startHost } from '../ui/tests/browser/support/hostProcess.js';
import { startPageServer } from '../ui/tests/browser/support/pageServer.js';

const option = (name, fallback) => process.argv.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3) ?? fallback;
const hostPath = resolve(option('host', 'build/morvik-test-host'));
const size = Number(option('size', '1000000'));
const runs = Number(option('runs', '7'));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

// Times every command the page sends, from the request to the whole answer read.
function recordCommands() {
  const original = window.fetch;
  window.__COMMANDS__ = [];
  window.fetch = async (url, init) => {
    const start = performance.now();
    const response = await original(url, init);
    const body = await response.text();
    window.__COMMANDS__.push({ command: String(url).split('/invoke/')[1] ?? '', start, end: performance.now() });
    return new Response(body, { status: response.status, headers: response.headers });
  };
}

// Scrolls the graph so that row `row` is at the view's top and waits until its rows are drawn:
// the whole time, and the part of it spent waiting for commit_log.
const timePageAt = (page, row, count) =>
  page.evaluate(
    ({ row, count }) =>
      new Promise((done) => {
        const list = document.querySelector('[aria-label="Commits"]');
        const from = window.__COMMANDS__.length;
        const start = performance.now();
        list.scrollTop = (row / count) * (list.scrollHeight - list.clientHeight);
        const check = () => {
          const calls = window.__COMMANDS__.slice(from).filter((c) => c.command === 'commit_log');
          const drawn = list.querySelector('.commit-row') && !list.querySelector('.pending-row');
          if (!drawn || calls.length === 0) return requestAnimationFrame(check);
          const total = performance.now() - start;
          const waited = Math.max(...calls.map((c) => c.end)) - Math.min(...calls.map((c) => c.start));
          done({ total, frontEnd: total - waited, backend: waited });
        };
        requestAnimationFrame(check);
      }),
    { row, count },
  );

// The renderer processes below the browser `pid`: how many, and the page's (the one holding the
// most of its own): its resident memory and the private part of it (RssAnon: what the page itself
// holds, not the shared libraries), in MB.
function rendererMemory(pid) {
  const parent = (p) => Number(readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
  const below = (p) => {
    for (let at = p; at > 1; at = parent(at)) if (at === pid) return true;
    return false;
  };
  const kb = { count: 0, rss: 0, own: 0 };
  for (const entry of readdirSync('/proc').filter((e) => /^\d+$/.test(e))) {
    try {
      if (!readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes('--type=renderer') || !below(Number(entry))) continue;
      const status = readFileSync(`/proc/${entry}/status`, 'utf8');
      kb.count += 1;
      const own = Number(/RssAnon:\s+(\d+)/.exec(status)[1]);
      if (own > kb.own) Object.assign(kb, { own, rss: Number(/VmRSS:\s+(\d+)/.exec(status)[1]) });
    } catch {
      // The process ended meanwhile.
    }
  }
  return { count: kb.count, rss: kb.rss / 1024, own: kb.own / 1024 };
}

const heapMb = (page) => page.evaluate(() => performance.memory.usedJSHeapSize / 1024 / 1024);

async function historyPages(page, id) {
  await page.evaluate((route) => (location.hash = route), `#/repo/${id}`);
  await page.getByRole('option').filter({ hasText: `Commit ${size}` }).first().waitFor({ timeout: 600_000 });
  const opened = { ...rendererMemory(server.process().pid), heap: await heapMb(page) };
  // Rounds of start, middle and end, each on a page not read before, so that load spreads evenly.
  const places = { start: (k) => 1_000 * (k + 2), middle: (k) => size / 2 + 1_000 * k, end: (k) => size - 2_500 - 1_000 * k };
  const costs = { start: [], middle: [], end: [] };
  const backend = { start: [], middle: [], end: [] };
  for (let k = 0; k < runs; k++) {
    for (const [name, row] of Object.entries(places)) {
      const took = await timePageAt(page, row(k), size);
      costs[name].push(took.frontEnd);
      backend[name].push(took.backend);
    }
  }
  const visited = { ...rendererMemory(server.process().pid), heap: await heapMb(page) };
  const rows = await page.evaluate(() => Number(document.querySelector('[aria-label="Commits"]').dataset.rowsKept));
  console.log(`| place in the ${size.toLocaleString('en')}-commit history | front end per page (median of ${runs}) | each run | commit_log (median) |`);
  console.log('|---|---|---|---|');
  for (const name of Object.keys(places))
    console.log(`| ${name} | ${ms(median(costs[name]))} | ${costs[name].map((c) => c.toFixed(0)).join(', ')} | ${ms(median(backend[name]))} |`);
  console.log(`\nlast page / first page: ${(median(costs.end) / median(costs.start)).toFixed(2)}×`);
  const memory = (m) => `${m.rss.toFixed(0)} MB resident, ${m.own.toFixed(0)} MB of it private, JS heap ${m.heap.toFixed(0)} MB (the largest of ${m.count} renderers)`;
  console.log(`web process after opening: ${memory(opened)}`);
  console.log(`web process after start, middle and end: ${memory(visited)}; rows kept ${rows}`);
}

// From the route's change to the drawn commit row of `summary`, and how long open_repository took.
const timeOpening = (page, id, summary) =>
  page.evaluate(
    ({ route, summary }) =>
      new Promise((done) => {
        const from = window.__COMMANDS__.length;
        const start = performance.now();
        const shown = () => [...document.querySelectorAll('.commit-row .summary')].some((el) => el.textContent === summary);
        const observer = new MutationObserver(() => {
          if (!shown()) return;
          observer.disconnect();
          requestAnimationFrame(() => {
            const open = window.__COMMANDS__.slice(from).find((c) => c.command === 'open_repository');
            done({ total: performance.now() - start, backend: open.end - open.start });
          });
        });
        observer.observe(document.body, { childList: true, subtree: true });
        location.hash = route;
      }),
    { route: `#/repo/${id}`, summary },
  );

async function manyBranches(page, smallId, manyId) {
  const home = async () => {
    await page.evaluate(() => (location.hash = '#/'));
    await page.getByRole('heading', { name: 'Morvik', level: 1 }).waitFor();
  };
  const small = () => timeOpening(page, smallId, 'Start');
  const many = () => timeOpening(page, manyId, 'Commit 2500');
  for (const open of [small, many]) {
    await open();
    await home();
  }
  const rounds = [];
  for (let round = 0; round < runs; round++) {
    await home();
    const render = await small();
    await home();
    const opened = await many();
    await small();
    const switched = await many();
    rounds.push({ render: render.total, opened, switched });
  }
  const beyond = (which) => median(rounds.map((r) => r[which].total - 1.5 * r[which].backend));
  const shown = (which) => rounds.map((r) => `${r[which].total.toFixed(0)} (${r[which].backend.toFixed(0)})`).join(', ');
  console.log(`\n2,031 branches, each run as total (open_repository) in ms:`);
  console.log(`opening: ${shown('opened')}; switching from a small repository: ${shown('switched')}`);
  console.log(`beyond 1.5× open_repository, medians: opening ${ms(beyond('opened'))}, switching ${ms(beyond('switched'))}; ` +
    `one render of the small repository ${ms(median(rounds.map((r) => r.render)))}`);
}

const work = mkdtempSync(join(tmpdir(), 'morvik-view-scale-'));
const dist = await buildFrontEnd();
const host = await startHost(hostPath);
const pages = await startPageServer(dist, host);
const { server, browser } = await launchChromiumServer(findChromium(), ['--enable-precise-memory-info']);
try {
  const profile = (await hostInvoke(host, 'create_profile', { name: 'Bench', color: '#89b4fa' })).profiles[0];
  const add = async (path) => (await hostInvoke(host, 'add_repository', { profileId: profile.id, projectId: null, path })).repos.find((r) => r.path === path).id;
  const longId = await add(await makeBareLine(join(work, 'long'), size));
  const small = join(work, 'small');
  mkdirSync(small);
  git(small, 'init', '-q', '-b', 'main');
  commitFile(small, 'README.md', 'hello\n', 'Start');
  const smallId = await add(small);
  const manyId = await add(makeManyBranches(join(work, 'many', 'app')));
  const page = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
  await page.addInitScript(installHostBridge, null);
  await page.addInitScript(recordCommands);
  await page.goto(pages.url);
  await page.getByRole('heading', { name: 'Morvik', level: 1 }).waitFor();
  console.log(`load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}\n`);
  await historyPages(page, longId);
  await manyBranches(page, smallId, manyId);
} finally {
  await browser.close();
  await server.close();
  await pages.close();
  await host.stop();
  rmSync(dist, { recursive: true, force: true });
  rmSync(work, { recursive: true, force: true });
}

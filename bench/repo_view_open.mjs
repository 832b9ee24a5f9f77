// Time from opening a repository in the repository view to its first drawn commit rows, through
// the headless host and Playwright with Debian's Chromium, on the generated linear histories.
//
//     node bench/repo_view_open.mjs [--host=build/morvik-test-host] [--repos=build/bench-repos]
//                                   [--size=1000000] [--runs=3]
//
// Each history form is cloned once (a local clone shares the objects) into a repository with a
// work tree, since the view reads the working changes too. It reports; it never fails a build.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { findChromium, launchChromium } from '../ui/tests/browser/support/browser.js';
import { buildFrontEnd } from '../ui/tests/browser/support/buildFrontEnd.js';
import { installHostBridge } from '../ui/tests/browser/support/hostBridge.js';
import { hostInvoke, startHost } from '../ui/tests/browser/support/hostProcess.js';
import { startPageServer } from '../ui/tests/browser/support/pageServer.js';

const option = (name, fallback) => process.argv.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3) ?? fallback;
const hostPath = resolve(option('host', 'build/morvik-test-host'));
const repos = resolve(option('repos', 'build/bench-repos'));
const size = option('size', '1000000');
const runs = Number(option('runs', '3'));
const forms = [
  ['none', `linear-${size}.git`],
  ['default', `linear-${size}-graph-default.git`],
  ['v1', `linear-${size}-graph-v1.git`],
];

const work = mkdtempSync(join(tmpdir(), 'morvik-view-bench-'));
const dist = await buildFrontEnd();
const host = await startHost(hostPath);
const pages = await startPageServer(dist, host);
const browser = await launchChromium(findChromium());
try {
  const profile = (await hostInvoke(host, 'create_profile', { name: 'Bench', color: '#89b4fa' })).profiles[0];
  // Every repository is in the library before the page reads it.
  const shown = [];
  for (const [form, name] of forms) {
    const source = join(repos, name);
    if (!existsSync(source)) continue;
    const clone = join(work, form);
    execFileSync('git', ['clone', '-q', '--local', '-b', 'main', source, clone]);
    const library = await hostInvoke(host, 'add_repository', { profileId: profile.id, projectId: null, path: clone });
    shown.push([form, library.repos.find((r) => r.path === clone).id]);
  }
  const page = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
  await page.addInitScript(installHostBridge, null);
  await page.goto(pages.url);
  await page.getByRole('heading', { name: 'Morvik', level: 1 }).waitFor();
  console.log(`| history | graph | open to first rows (each run) |`);
  console.log(`|---|---|---|`);
  for (const [form, id] of shown) {
    const times = [];
    for (let run = 0; run < runs; run++) {
      await page.evaluate(() => (location.hash = '#/'));
      await page.getByRole('heading', { name: 'Morvik', level: 1 }).waitFor();
      const ms = await page.evaluate(
        (route) =>
          new Promise((done) => {
            const start = performance.now();
            const seen = () => document.querySelector('.commit-row');
            const observer = new MutationObserver(() => {
              if (!seen()) return;
              observer.disconnect();
              requestAnimationFrame(() => done(performance.now() - start));
            });
            observer.observe(document.body, { childList: true, subtree: true });
            location.hash = route;
          }),
        `#/repo/${id}`,
      );
      times.push(ms);
    }
    const texts = times.map((ms) => (ms >= 1000 ? `${(ms / 1000).toFixed(1)} s` : `${Math.round(ms)} ms`));
    console.log(`| linear ${Number(size).toLocaleString('en')} | ${form} | ${texts.join(', ')} |`);
  }
} finally {
  await browser.close();
  await pages.close();
  await host.stop();
  rmSync(dist, { recursive: true, force: true });
  rmSync(work, { recursive: true, force: true });
}

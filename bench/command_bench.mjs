// What the user waits for: each command timed from the client side, through a headless host
// started for the case on a data folder of its own, beside git in the same run. A first call is
// the first call of a freshly started host; a restart is a new host on the data folder the first
// one left. Medians of the runs, git's side measured in each run just before the program's.
//
//     node bench/command_bench.mjs [--host=build/bench-release/morvik-test-host] [--repos=build/bench-repos]
//          [--runs=5] [--cases=floor,open,log,clone,fetch] [--open=FOLDER,...] [--log=FOLDER,...]
//          [--source=FOLDER]
//
// `--open` and `--log` name the repositories (bare or with a work tree) to open and to page;
// `--source` the repository the clone and fetch jobs reach by path. Without them the generated
// repositories under `--repos` that exist are taken. It reports; it never fails a build.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';

const option = (name, fallback) => process.argv.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3) ?? fallback;
const program = resolve(option('host', 'build/bench-release/morvik-test-host'));
const repos = resolve(option('repos', 'build/bench-repos'));
const runs = Number(option('runs', '5'));
const cases = option('cases', 'floor,open,log,clone,fetch').split(',');
const listed = (name, fallback) => (option(name, null)?.split(',') ?? fallback).map((p) => resolve(p)).filter(existsSync);

const work = mkdtempSync(join(tmpdir(), 'morvik-command-bench-'));
const now = () => Number(process.hrtime.bigint()) / 1e6;
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const shown = (ms) => (ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : ms >= 100 ? `${ms.toFixed(0)} ms` : `${ms.toFixed(1)} ms`);
const ratio = (ours, theirs) => `${(ours / theirs).toFixed(2)}×`;
const load = () => loadavg()[0].toFixed(1);

// The git folder git's commands are given, so that a bare repository and a work tree read alike.
const gitFolder = (folder) => (existsSync(join(folder, '.git')) ? join(folder, '.git') : folder);

// Runs git and answers its time in ms; its output is thrown away.
function timeGit(...commands) {
  const start = now();
  for (const args of commands) {
    const ran = spawnSync('git', args, { stdio: 'ignore', env: { ...process.env, GIT_OPTIONAL_LOCKS: '0' } });
    if (ran.status !== 0) throw new Error(`git ${args.join(' ')} failed`);
  }
  return now() - start;
}

// A headless host on `dataDir` (kept when it stops, for a restart), with the event stream read
// from the start so that no job event is missed.
async function startHost(dataDir) {
  const token = randomBytes(16).toString('hex');
  const child = spawn(program, ['--data-dir', dataDir, '--token', token], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const port = await new Promise((found, reject) => {
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const listening = /listening on http:\/\/127\.0\.0\.1:(\d+)\//.exec(output);
      if (listening) found(Number(listening[1]));
    });
    child.stderr.on('data', (chunk) => (output += chunk));
    child.on('exit', (code) => reject(new Error(`the host exited with ${code}: ${output}`)));
  });
  const url = `http://127.0.0.1:${port}`;
  const headers = { 'Content-Type': 'application/json', 'X-Morvik-Token': token };
  const finals = new Map();  // job id to its final event, or to the waiter for it
  const events = new AbortController();
  const stream = await fetch(`${url}/events`, { headers, signal: events.signal });
  (async () => {
    const decoder = new TextDecoder();
    let text = '';
    try {
      for await (const chunk of stream.body) {
        text += decoder.decode(chunk, { stream: true });
        for (let end; (end = text.indexOf('\n\n')) >= 0; text = text.slice(end + 2)) {
          const frame = text.slice(0, end);
          if (!frame.startsWith('event: job-event\n')) continue;
          const { job_id: id, event } = JSON.parse(frame.slice(frame.indexOf('data: ') + 6));
          if (!['done', 'cloned', 'failed'].includes(event.kind)) continue;
          const waiter = finals.get(id);
          if (typeof waiter === 'function') waiter(event);
          else finals.set(id, event);
        }
      }
    } catch {
      // the stream ends when the host stops
    }
  })();
  const call = async (command, args) => {
    const response = await fetch(`${url}/invoke/${command}`, { method: 'POST', headers, body: JSON.stringify(args) });
    const value = await response.json();
    if (!response.ok) throw new Error(`${command}: ${JSON.stringify(value)}`);
    return value;
  };
  return {
    call,
    // Times a command from sending it to its whole reply read.
    async timed(command, args) {
      const start = now();
      const value = await call(command, args);
      return [now() - start, value];
    },
    // Times a job from its start to its final event, which must not be a failure.
    async job(command, args) {
      const start = now();
      const id = await call(command, args);
      const event = finals.has(id) ? finals.get(id) : await new Promise((done) => finals.set(id, done));
      const ms = now() - start;
      finals.delete(id);
      if (event.kind === 'failed') throw new Error(`${command}: ${JSON.stringify(event)}`);
      return ms;
    },
    async stop() {
      events.abort();
      const exited = new Promise((done) => child.once('exit', done));
      child.kill('SIGTERM');
      await exited;
    },
  };
}

function table(title, head, rows) {
  console.log(`\n${title} (load average ${load()} at the end)\n`);
  console.log(`| ${head.join(' | ')} |`);
  console.log(`|${head.map(() => '---').join('|')}|`);
  for (const row of rows) console.log(`| ${row.join(' | ')} |`);
}

// The fixed cost of a host's first call: a repository of one commit, opened first and again.
async function floorCase() {
  const repo = join(work, 'one-commit');
  execFileSync('git', ['init', '-q', '-b', 'main', repo]);
  execFileSync('git', ['-C', repo, '-c', 'user.name=b', '-c', 'user.email=b@example.com', 'commit', '-q', '--allow-empty', '-m', 'one']);
  const first = [], again = [], library = [];
  for (let run = 0; run < runs; run++) {
    const data = join(work, `floor-${run}`);
    const host = await startHost(data);
    library.push((await host.timed('get_library', {}))[0]);
    first.push((await host.timed('open_repository', { path: repo }))[0]);
    again.push((await host.timed('open_repository', { path: repo }))[0]);
    await host.stop();
    rmSync(data, { recursive: true, force: true });
  }
  table('A host\'s fixed costs: a repository of one commit', ['call', 'time'], [
    ['`get_library`, the first call of a host', shown(median(library))],
    ['`open_repository`, its first opening', shown(median(first))],
    ['`open_repository` again', shown(median(again))],
  ]);
}

// A first opening on a fresh host, the same call again, and the first call after a restart.
async function openCase(folders) {
  const rows = [];
  for (const repo of folders) {
    const dir = gitFolder(repo);
    const refs = [], onePass = [], first = [], again = [], restart = [];
    for (let run = 0; run < runs; run++) {
      refs.push(timeGit(['--git-dir=' + dir, 'for-each-ref'], ['--git-dir=' + dir, 'worktree', 'list']));
      if (run < 3) onePass.push(timeGit(['--git-dir=' + dir, 'rev-list', '--all', '--count']));
      const data = join(work, `open-${run}`);
      let host = await startHost(data);
      first.push((await host.timed('open_repository', { path: repo }))[0]);
      again.push((await host.timed('open_repository', { path: repo }))[0]);
      await host.stop();
      host = await startHost(data);
      restart.push((await host.timed('open_repository', { path: repo }))[0]);
      await host.stop();
      rmSync(data, { recursive: true, force: true });
    }
    const git = median(refs);
    rows.push([basename(repo), shown(git), shown(median(onePass)),
      `${shown(median(first))} (${ratio(median(first), git)}, ${ratio(median(first), median(onePass))} rev-list)`,
      `${shown(median(again))} (${ratio(median(again), git)})`, `${shown(median(restart))} (${ratio(median(restart), git)})`]);
  }
  table('`open_repository` through the host', ['repository', '`for-each-ref` + `worktree list`', '`rev-list --all --count`',
    'first call of a fresh host', 'again', 'after a restart'], rows);
}

// The first log page of a freshly started host, with nothing on disk and after a restart.
async function logCase(folders) {
  const rows = [];
  for (const repo of folders) {
    const dir = gitFolder(repo);
    const git = [], first = [], restart = [], later = [];
    for (let run = 0; run < runs; run++) {
      git.push(timeGit(['--git-dir=' + dir, 'log', '--topo-order', '--date-order', '-n', '500', '--all']));
      const data = join(work, `log-${run}`);
      let host = await startHost(data);
      first.push((await host.timed('commit_log', { path: repo, skip: 0, limit: 500, filter: null }))[0]);
      later.push((await host.timed('commit_log', { path: repo, skip: 500, limit: 500, filter: null }))[0]);
      await host.stop();
      host = await startHost(data);
      restart.push((await host.timed('commit_log', { path: repo, skip: 0, limit: 500, filter: null }))[0]);
      await host.stop();
      rmSync(data, { recursive: true, force: true });
    }
    const g = median(git);
    rows.push([basename(repo), shown(g), `${shown(median(first))} (${ratio(median(first), g)})`,
      `${shown(median(restart))} (${ratio(median(restart), g)})`, shown(median(later))]);
  }
  table('`commit_log`, 500 rows, through the host', ['repository', '`git log --topo-order --date-order -n 500 --all`',
    'first page of a fresh host', 'first page after a restart', 'the next page'], rows);
}

// A clone by path, the first job of a fresh host and a later one, then the clone's first opening.
async function cloneCase(source) {
  const git = [], first = [], later = [], opened = [], refs = [];
  for (let run = 0; run < runs; run++) {
    const theirs = join(work, `git-clone-${run}`);
    git.push(timeGit(['clone', '-q', source, theirs]));
    rmSync(theirs, { recursive: true, force: true });
    const data = join(work, `clone-${run}`);
    const host = await startHost(data);
    const dest = join(work, `clone-${run}-a`), second = join(work, `clone-${run}-b`);
    const request = (to) => ({ url: source, dest: to, submodules: false, sshKeyPath: null, useAgent: false });
    first.push(await host.job('start_clone_job', request(dest)));
    refs.push(timeGit(['-C', dest, 'for-each-ref'], ['-C', dest, 'worktree', 'list']));
    opened.push((await host.timed('open_repository', { path: dest }))[0]);
    later.push(await host.job('start_clone_job', request(second)));
    await host.stop();
    for (const folder of [data, dest, second]) rmSync(folder, { recursive: true, force: true });
  }
  const g = median(git), r = median(refs);
  table(`A clone job by path of ${basename(source)}, from its start to its final event`, ['case', 'git', 'Morvik', 'ratio'], [
    ['clone, the first job of a fresh host', `\`git clone\` ${shown(g)}`, shown(median(first)), ratio(median(first), g)],
    ['clone, a later job', `\`git clone\` ${shown(g)}`, shown(median(later)), ratio(median(later), g)],
    ['the clone\'s first `open_repository`', `\`for-each-ref\` + \`worktree list\` ${shown(r)}`, shown(median(opened)), ratio(median(opened), r)],
  ]);
}

// A fetch job that finds nothing, on a clone of the source in the library: the first job of a
// fresh host with nothing opened before, the first after the window's opening, and a later one.
async function fetchCase(source) {
  const clone = join(work, 'fetch-clone');
  execFileSync('git', ['clone', '-q', source, clone]);
  const git = [], alone = [], opened = [], later = [];
  const request = { repoPath: clone, sshKeyPath: null, useAgent: false };
  for (let run = 0; run < runs; run++) {
    git.push(timeGit(['-C', clone, 'fetch', '-q', 'origin']));
    for (const open of [false, true]) {
      const data = join(work, `fetch-${run}-${open}`);
      const host = await startHost(data);
      const profile = (await host.call('create_profile', { name: 'Bench', color: '#a6e3a1' })).profiles[0].id;
      await host.call('add_repository', { profileId: profile, projectId: null, path: clone });
      if (open) await host.call('open_repository', { path: clone });
      (open ? opened : alone).push(await host.job('start_fetch_job', request));
      if (open) later.push(await host.job('start_fetch_job', request));
      await host.stop();
      rmSync(data, { recursive: true, force: true });
    }
  }
  const g = median(git);
  table(`A fetch job that finds nothing, from ${basename(source)} by path, to its final event`, ['case', '`git fetch origin`', 'Morvik', 'ratio'], [
    ['the first job of a fresh host, nothing opened before', shown(g), shown(median(alone)), ratio(median(alone), g)],
    ['the first job after the repository was opened', shown(g), shown(median(opened)), ratio(median(opened), g)],
    ['a later job', shown(g), shown(median(later)), ratio(median(later), g)],
  ]);
}

const generated = (names) => names.map((name) => join(repos, name));
try {
  console.log(`${basename(program)} of ${resolve(program, '..')}, ${runs} runs, load average ${load()} at the start`);
  if (!existsSync(program)) throw new Error(`no ${program}: build it first`);
  if (cases.includes('floor')) await floorCase();
  if (cases.includes('open'))
    await openCase(listed('open', generated(['fresh-clone-100000', 'fresh-clone-100000-graph-default', 'fresh-clone-100000-graph-v1',
      'pushed-features-250-100000.git', 'pushed-features-250-100000-graph-default.git'])));
  if (cases.includes('log'))
    await logCase(listed('log', generated(['linear-100000.git', 'linear-100000-graph-default.git', 'linear-100000-graph-v1.git'])));
  const source = listed('source', generated(['linear-100000.git']))[0];
  if (source && cases.includes('clone')) await cloneCase(source);
  if (source && cases.includes('fetch')) await fetchCase(source);
} finally {
  rmSync(work, { recursive: true, force: true });
}

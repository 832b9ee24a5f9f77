// git for the browser tests' fixtures: a fixed author, none of the machine's configuration.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const pad = (n) => String(n).padStart(4, '0');

export const gitEnv = {
  ...process.env,
  GIT_AUTHOR_NAME: 'Ada',
  GIT_AUTHOR_EMAIL: 'ada@example.com',
  GIT_COMMITTER_NAME: 'Ada',
  GIT_COMMITTER_EMAIL: 'ada@example.com',
  GIT_CONFIG_GLOBAL: '/dev/null',
  GIT_CONFIG_NOSYSTEM: '1',
};

export const git = (cwd, ...args) => execFileSync('git', args, { cwd, env: gitEnv, encoding: 'utf8' }).trim();

export function commitFile(repo, name, text, message) {
  writeFileSync(join(repo, name), text);
  git(repo, 'add', name);
  git(repo, 'commit', '-q', '-m', message);
}

// A line of `count` commits "Commit 1" to "Commit {count}" on main, made at once through git
// fast-import (a 100,000-commit history takes seconds). With `branches`, local branches named by
// `branches(i)` for commit i (a name, a list of names, or nothing) point at their commits.
export function makeLongHistory(repo, count, { branches = () => null } = {}) {
  mkdirSync(repo, { recursive: true });
  git(repo, 'init', '-q', '-b', 'main');
  const chunks = [];
  for (let i = 1; i <= count; i++) {
    const message = `Commit ${i}`;
    const content = `${i}`;
    chunks.push(
      `commit refs/heads/main\nmark :${i}\ncommitter Ada <ada@example.com> ${1700000000 + i * 60} +0000\n` +
        `data ${message.length}\n${message}\nM 100644 inline f${i % 16}.txt\ndata ${content.length}\n${content}\n\n`,
    );
    for (const name of [branches(i) ?? []].flat()) chunks.push(`reset refs/heads/${name}\nfrom :${i}\n\n`);
  }
  execFileSync('git', ['fast-import', '--quiet'], { cwd: repo, env: gitEnv, input: chunks.join(''), maxBuffer: 1 << 30 });
  git(repo, 'checkout', '-q', '-f', 'main');
  return repo;
}

// A line of `count` commits "Commit 1" (the root) to "Commit {count}" on main, each with the empty
// tree, streamed into git fast-import: a million commits in well under a minute.
export async function makeBareLine(repo, count) {
  mkdirSync(repo, { recursive: true });
  git(repo, 'init', '-q', '-b', 'main');
  const importer = spawn('git', ['fast-import', '--quiet'], { cwd: repo, env: gitEnv, stdio: ['pipe', 'ignore', 'inherit'] });
  const done = new Promise((resolve, reject) => {
    importer.on('error', reject);
    importer.on('close', (code) => (code === 0 ? resolve() : reject(new Error(`git fast-import ended with ${code}`))));
  });
  let chunk = '';
  for (let i = 1; i <= count; i++) {
    const message = `Commit ${i}`;
    chunk += `commit refs/heads/main\ncommitter Ada <ada@example.com> ${1700000000 + i} +0000\ndata ${message.length}\n${message}\n\n`;
    if (chunk.length < 1 << 20) continue;
    if (!importer.stdin.write(chunk)) await new Promise((resolve) => importer.stdin.once('drain', resolve));
    chunk = '';
  }
  importer.stdin.end(chunk);
  await done;
  return repo;
}

// `topics` branches "topic/1" … off one root, each merged into main in turn, oldest first: below
// the newest merge every topic's line stays open, one lane each.
export function makeFanOut(repo, topics) {
  mkdirSync(repo, { recursive: true });
  git(repo, 'init', '-q', '-b', 'main');
  const at = (i) => `committer Ada <ada@example.com> ${1700000000 + i * 60} +0000\n`;
  const data = (text) => `data ${text.length}\n${text}\n`;
  const chunks = [`commit refs/heads/main\nmark :1\n${at(0)}${data('Root')}\n`];
  for (let k = 1; k <= topics; k++) chunks.push(`commit refs/heads/topic/${k}\nmark :${k + 1}\n${at(k)}${data(`Topic ${k}`)}from :1\n\n`);
  for (let k = 1; k <= topics; k++) chunks.push(`commit refs/heads/main\n${at(topics + k)}${data(`Merge topic ${k}`)}merge :${k + 1}\n\n`);
  execFileSync('git', ['fast-import', '--quiet'], { cwd: repo, env: gitEnv, input: chunks.join('') });
  return repo;
}

// Lanes that pass through a stretch of history with its dots on two lanes far apart: a line of
// 40 "Base" commits from "Root"; from its tip `passing` topics of one commit each, and a feature
// whose 30 commits alternate with 30 on main; the feature merged first, then every topic, so
// that the topics' lanes lie between main's and the feature's all along the stretch.
export function makePassingLanes(repo, passing) {
  mkdirSync(repo, { recursive: true });
  git(repo, 'init', '-q', '-b', 'main');
  let time = 0;
  const at = () => `committer Ada <ada@example.com> ${1700000000 + 60 * time++} +0000\n`;
  const data = (text) => `data ${text.length}\n${text}\n`;
  const chunks = [`commit refs/heads/main\nmark :1\n${at()}${data('Root')}\n`];
  for (let i = 1; i <= 40; i++) chunks.push(`commit refs/heads/main\nmark :${passing + 1 + i}\n${at()}${data(`Base ${i}`)}\n`);
  const base = `:${passing + 41}`;
  chunks.push(`reset refs/heads/feature\nfrom ${base}\n\n`);
  for (let k = 1; k <= passing; k++) chunks.push(`commit refs/heads/topic/${k}\nmark :${k + 1}\n${at()}${data(`Topic ${k}`)}from ${base}\n\n`);
  for (let i = 1; i <= 30; i++) {
    chunks.push(`commit refs/heads/feature\n${at()}${data(`Feature ${i}`)}\n`);
    chunks.push(`commit refs/heads/main\n${at()}${data(`Main ${i}`)}\n`);
  }
  chunks.push(`commit refs/heads/main\n${at()}${data('Merge feature')}merge refs/heads/feature\n\n`);
  for (let k = 1; k <= passing; k++) chunks.push(`commit refs/heads/main\n${at()}${data(`Merge topic ${k}`)}merge :${k + 1}\n\n`);
  execFileSync('git', ['fast-import', '--quiet'], { cwd: repo, env: gitEnv, input: chunks.join('') });
  return repo;
}

// Two branches on each of the 1,000 commits below the newest, every other one also on origin,
// and 30 more on the newest commit beside main: 2,031 branches.
export function makeManyBranches(repo) {
  const count = 2500;
  const topics = (i) => (i >= count - 1000 && i < count ? [`topic/${pad(i)}a`, `topic/${pad(i)}b`] : null);
  const many = () => Array.from({ length: 30 }, (_, k) => `many/${pad(k + 1)}`);
  makeLongHistory(repo, count, { branches: (i) => (i === count ? many() : topics(i)) });
  git(repo, 'remote', 'add', 'origin', join(repo, '..', 'origin.git'));
  const refs = git(repo, 'for-each-ref', '--format=%(objectname) %(refname:short)', 'refs/heads/topic', 'refs/heads/main').split('\n');
  const updates = refs.filter((_, i) => i % 2 === 0).map((line) => {
    const [id, name] = line.split(' ');
    return `create refs/remotes/origin/${name} ${id}\n`;
  });
  execFileSync('git', ['update-ref', '--stdin'], { cwd: repo, env: gitEnv, input: updates.join('') });
  return repo;
}

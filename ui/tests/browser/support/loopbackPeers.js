// Real peers on 127.0.0.1 for the browser tests: `git daemon` serving a folder, an `sshd` with
// keys of its own that lets the current user in with one client key, and the project's test Git
// LFS server. Configuration lives in a temporary folder; the machine's own is never touched.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { createConnection, createServer } from 'node:net';
import { tmpdir, userInfo } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = createConnection({ host: '127.0.0.1', port }, () => {
      socket.end();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

async function waitForPort(port, child, log) {
  for (let i = 0; i < 1200; i++) {
    if (child.exitCode !== null) throw new Error(`${log()}`);
    if (await accepts(port)) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`nothing listens on ${port}: ${log()}`);
}

function stopper(child, folder) {
  return async () => {
    if (child.exitCode === null) {
      const exited = new Promise((done) => child.once('exit', done));
      child.kill('SIGTERM');
      await exited;
    }
    rmSync(folder, { recursive: true, force: true });
  };
}

// Serves every repository under `base` at git://127.0.0.1:<port>/<name>; `push` lets clients
// push to them too.
export async function startGitDaemon(base, { push = false } = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'morvik-ui-daemon-'));
  const port = await freePort();
  const child = spawn(
    'git',
    [
      'daemon',
      '--reuseaddr',
      '--export-all',
      ...(push ? ['--enable=receive-pack'] : []),
      `--base-path=${base}`,
      '--listen=127.0.0.1',
      `--port=${port}`,
      base,
    ],
    { stdio: ['ignore', 'ignore', 'pipe'] },
  );
  let output = '';
  child.stderr.on('data', (chunk) => (output += chunk));
  await waitForPort(port, child, () => `git daemon did not start: ${output}`);
  return { url: (name) => `git://127.0.0.1:${port}/${name}`, stop: stopper(child, folder) };
}

function which(program) {
  for (const folder of ['/usr/sbin', '/usr/bin', '/sbin', '/bin', '/usr/local/sbin']) {
    try {
      execFileSync('test', ['-x', join(folder, program)]);
      return join(folder, program);
    } catch {
      // not here
    }
  }
  return null;
}

export const hasSshd = () => which('sshd') !== null;

export function makeSshKey(path, passphrase = '') {
  execFileSync('ssh-keygen', ['-q', '-t', 'ed25519', '-N', passphrase, '-C', 'morvik-test', '-f', path]);
}

// An sshd whose only client key, `clientKey`, is locked with `passphrase`.
export async function startSshd({ passphrase = '' } = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'morvik-ui-sshd-'));
  mkdirSync('/run/sshd', { recursive: true });
  makeSshKey(join(folder, 'ssh_host_ed25519_key'));
  const clientKey = join(folder, 'client_key');
  makeSshKey(clientKey, passphrase);
  writeFileSync(join(folder, 'authorized_keys'), readFileSync(`${clientKey}.pub`));
  const user = userInfo().username;
  const gitFolder = dirname(execFileSync('sh', ['-c', 'command -v git'], { encoding: 'utf8' }).trim());
  const port = await freePort();
  const config = [
    `Port ${port}`,
    'ListenAddress 127.0.0.1',
    `HostKey ${join(folder, 'ssh_host_ed25519_key')}`,
    `PidFile ${join(folder, 'sshd.pid')}`,
    `AuthorizedKeysFile ${join(folder, 'authorized_keys')}`,
    `AllowUsers ${user}`,
    'PermitRootLogin prohibit-password',
    'PubkeyAuthentication yes',
    'PasswordAuthentication no',
    'KbdInteractiveAuthentication no',
    'UsePAM no',
    'StrictModes no',
    `SetEnv PATH=${gitFolder}:/usr/local/bin:/usr/bin:/bin`,
  ].join('\n');
  writeFileSync(join(folder, 'sshd_config'), `${config}\n`);
  const child = spawn(which('sshd'), ['-D', '-e', '-f', join(folder, 'sshd_config')], { stdio: ['ignore', 'ignore', 'pipe'] });
  let output = '';
  child.stderr.on('data', (chunk) => (output += chunk));
  await waitForPort(port, child, () => `sshd did not start: ${output}`);
  return {
    clientKey,
    port,
    url: (path) => `ssh://${user}@127.0.0.1:${port}${path}`,
    log: () => output,
    stop: stopper(child, folder),
  };
}

const lfsServerScript = fileURLToPath(new URL('../../../../tests/support/lfs_server.py', import.meta.url));

// The test Git LFS server (batch, objects and locks over plain HTTP); `knobs` are read afresh by
// every request, `user` naming who the caller is.
export async function startLfsServer() {
  const folder = mkdtempSync(join(tmpdir(), 'morvik-ui-lfs-'));
  const child = spawn('python3', [lfsServerScript, '--folder', folder], { stdio: ['ignore', 'ignore', 'pipe'] });
  let output = '';
  child.stderr.on('data', (chunk) => (output += chunk));
  const stop = stopper(child, folder);
  const ready = join(folder, 'ready.json');
  for (let i = 0; !existsSync(ready); i++) {
    if (child.exitCode !== null || i > 200) {
      await stop();
      throw new Error(`the LFS server did not start: ${output}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const url = `http://127.0.0.1:${JSON.parse(readFileSync(ready, 'utf8')).port}`;
  const setKnobs = (knobs) => {
    writeFileSync(join(folder, 'knobs.json.part'), JSON.stringify(knobs));
    renameSync(join(folder, 'knobs.json.part'), join(folder, 'knobs.json'));
  };
  const call = async (method, path, body) => {
    const answer = await fetch(`${url}${path}`, { method, headers: { 'Content-Type': 'application/vnd.git-lfs+json' }, body: body && JSON.stringify(body) });
    return answer.json();
  };
  return { url, setKnobs, call, stop };
}

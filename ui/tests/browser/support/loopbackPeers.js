// Real peers on 127.0.0.1 for the browser tests: `git daemon` serving a folder, and an `sshd`
// with keys of its own that lets the current user in with one client key. Configuration lives in
// a temporary folder; the machine's own is never touched.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createConnection, createServer } from 'node:net';
import { tmpdir, userInfo } from 'node:os';
import { dirname, join } from 'node:path';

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
  for (let i = 0; i < 100; i++) {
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
    url: (path) => `ssh://${user}@127.0.0.1:${port}${path}`,
    log: () => output,
    stop: stopper(child, folder),
  };
}

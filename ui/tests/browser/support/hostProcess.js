// Starts the headless host (`morvik-test-host`) on a fresh data folder with a random token and
// waits for the port it prints.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const top = resolve(fileURLToPath(new URL('../../../..', import.meta.url)));

// MORVIK_TEST_HOST names the program; otherwise the one `make test` builds.
export function hostProgram() {
  const program = process.env.MORVIK_TEST_HOST ?? join(top, 'build', 'morvik-test-host');
  return existsSync(program) ? program : null;
}

export async function startHost(program) {
  const dataDir = mkdtempSync(join(tmpdir(), 'morvik-ui-'));
  const token = randomBytes(16).toString('hex');
  const child = spawn(program, ['--data-dir', dataDir, '--token', token], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const port = await new Promise((resolvePort, reject) => {
    const onData = (chunk) => {
      output += chunk;
      const found = /listening on http:\/\/127\.0\.0\.1:(\d+)\//.exec(output);
      if (found) resolvePort(Number(found[1]));
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', (chunk) => (output += chunk));
    child.on('exit', (code) => reject(new Error(`morvik-test-host exited with ${code}: ${output}`)));
  });
  return {
    url: `http://127.0.0.1:${port}`,
    token,
    dataDir,
    // Stops the host; one that ends otherwise than with exit code 0 (a crash at shutdown)
    // fails the caller.
    async stop() {
      let ended = { code: child.exitCode, signal: child.signalCode };
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((done) => child.once('exit', (code, signal) => done({ code, signal })));
        child.kill('SIGTERM');
        ended = await exited;
      }
      rmSync(dataDir, { recursive: true, force: true });
      if (ended.code !== 0) {
        throw new Error(`morvik-test-host ended with ${ended.signal ?? `exit ${ended.code}`}: ${output}`);
      }
    },
  };
}

// One command through the host, as the page's bridge would send it.
export async function hostInvoke(host, command, args = {}) {
  const response = await fetch(`${host.url}/invoke/${command}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Morvik-Token': host.token },
    body: JSON.stringify(args),
  });
  const value = await response.json();
  if (!response.ok) throw typeof value === 'string' ? value : JSON.stringify(value);
  return value;
}

// The test fleet server (tests/support/fleet_server.py, the fleet's real wire format on Debian's
// python3-websockets and python3-nacl) on 127.0.0.1 over plain WebSocket, in a folder of its own.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const script = resolve(fileURLToPath(new URL('../../../../tests/support/fleet_server.py', import.meta.url)));

export const fleetPassword = 'fleet password';
// One-time codes: each admits one join or one take_command.
export const fleetCodes = ['100001', '100002', '100003', '100004', '100005', '100006'];

export async function startFleetServer() {
  const folder = mkdtempSync(join(tmpdir(), 'morvik-ui-fleet-'));
  writeFileSync(
    join(folder, 'config.json'),
    JSON.stringify({ password: fleetPassword, codes: fleetCodes, cert_lifetime: 3600, tls: false }),
  );
  const child = spawn('/usr/bin/python3', [script, '--folder', folder], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const ready = join(folder, 'ready.json');
  for (let i = 0; !existsSync(ready); i++) {
    if (child.exitCode !== null || i > 400) {
      child.kill('SIGTERM');
      rmSync(folder, { recursive: true, force: true });
      throw new Error(`the fleet server did not start: ${output}`);
    }
    await new Promise((done) => setTimeout(done, 50));
  }
  const { join_string: joinString } = JSON.parse(readFileSync(ready, 'utf8'));
  return {
    joinString,
    log: () => output,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((done) => child.once('exit', done));
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

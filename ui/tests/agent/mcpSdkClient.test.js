// The agent endpoint as a real Model Context Protocol client sees it: the SDK's standard client
// starts `morvik --mcp-bridge` against the headless host with agent access turned on, initializes,
// lists the tool catalogue, calls tools and pings, with two clients connected at once.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { hostInvoke, hostProgram } from '../browser/support/hostProcess.js';

const hostPath = hostProgram();
const bridgePath = hostPath ? join(dirname(hostPath), 'morvik') : null;
// The catalogue the back end's own tests hold, byte for byte.
const catalogueFile = new URL('../../../tests/agent_tools/tool_catalogue.json', import.meta.url);
const catalogue = JSON.parse(readFileSync(catalogueFile, 'utf8'));
const skip = !hostPath || !existsSync(bridgePath);
if (skip) console.log('# morvik-test-host or morvik is not built: the MCP client test is skipped');

const instructions =
  'Morvik is the git client the user runs on this machine. Through it you reach the repositories the user ' +
  'allowed you to, organised as they are in their library (profile \u203a project \u203a repository), and you ' +
  'get, in one call, what would otherwise mean visiting every folder: which repositories are behind, have ' +
  'unpushed branches or uncommitted work. Git itself is still there for anything else. Each repository carries ' +
  'its own agent instructions (AGENTS.md, CLAUDE.md): read them as you would. Credential prompts are the ' +
  "user's to answer in Morvik, never yours.";

// The host with its confirmation answered, and a runtime folder of its own for the endpoint.
async function startHostWithAgentAccess(top) {
  const dataDir = join(top, 'data');
  const runtimeDir = join(top, 'run');
  mkdirSync(runtimeDir);
  chmodSync(runtimeDir, 0o700);
  const env = { ...process.env, XDG_RUNTIME_DIR: runtimeDir, USERNAME: 'mcp-sdk-test' };
  const token = randomBytes(16).toString('hex');
  const child = spawn(hostPath, ['--data-dir', dataDir, '--token', token, '--dialogs', 'accept'], {
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  const port = await new Promise((resolvePort, reject) => {
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const found = /listening on http:\/\/127\.0\.0\.1:(\d+)\//.exec(output);
      if (found) resolvePort(Number(found[1]));
    });
    child.stderr.on('data', (chunk) => (output += chunk));
    child.on('exit', (code) => reject(new Error(`morvik-test-host exited with ${code}: ${output}`)));
  });
  const host = { url: `http://127.0.0.1:${port}`, token, dataDir, env, child };
  await hostInvoke(host, 'enable_agent_access');
  return host;
}

function connectClient(host, name) {
  const transport = new StdioClientTransport({
    command: bridgePath,
    args: ['--mcp-bridge', '--data-dir', host.dataDir],
    env: host.env,
    stderr: 'pipe',
  });
  const client = new Client({ name, version: '1.0.0' });
  return client.connect(transport).then(() => client);
}

describe.skipIf(skip)('agent endpoint with the MCP SDK client', () => {
  let top;
  let host;

  beforeAll(async () => {
    top = mkdtempSync(join(tmpdir(), 'morvik-mcp-'));
    host = await startHostWithAgentAccess(top);
  });

  afterAll(async () => {
    if (host?.child.exitCode === null) {
      const exited = new Promise((done) => host.child.once('exit', done));
      host.child.kill('SIGTERM');
      await exited;
    }
    if (top) rmSync(top, { recursive: true, force: true });
  });

  test('initializes, lists tools and pings through two bridges at once', async () => {
    const clients = await Promise.all([connectClient(host, 'sdk-one'), connectClient(host, 'sdk-two')]);
    try {
      for (const client of clients) {
        expect(client.getInstructions()).toBe(instructions);
        expect(Buffer.byteLength(client.getInstructions(), 'utf8')).toBe(557);
        expect(client.getServerVersion()).toEqual({ name: 'morvik', version: '0.2.0' });
        expect(client.getServerCapabilities()).toEqual({ tools: {} });
        expect(await client.listTools()).toEqual({ tools: catalogue });
        expect(await client.ping()).toEqual({});
      }
      expect(await clients[0].callTool({ name: 'list_repositories', arguments: {} })).toEqual({
        content: [{ type: 'text', text: '{\n  "repositories": []\n}' }],
        structuredContent: { repositories: [] },
      });
      expect(await clients[1].callTool({ name: 'commit', arguments: { repo_id: 'r1' } })).toEqual({
        content: [{ type: 'text', text: 'no repository with id r1' }],
        isError: true,
      });
      const status = await hostInvoke(host, 'agent_access_status');
      expect(status.enabled).toBe(true);
      expect(status.agents.map((agent) => agent.label.split(' \u00b7 ')[0]).sort()).toEqual(['sdk-one', 'sdk-two']);
    } finally {
      await Promise.all(clients.map((client) => client.close()));
    }
  });
});

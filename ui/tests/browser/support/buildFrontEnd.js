// Builds the front end once for the browser tests, into a folder of their own.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const ui = fileURLToPath(new URL('../../..', import.meta.url));

export async function buildFrontEnd() {
  const outDir = mkdtempSync(join(tmpdir(), 'morvik-ui-dist-'));
  await build({ root: ui, logLevel: 'warn', build: { outDir, emptyOutDir: true } });
  return outDir;
}

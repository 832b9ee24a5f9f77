// Debian's Chromium, driven by playwright-core; no browser is ever downloaded.
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // try the next name
    }
  }
  return null;
}

export function findChromium() {
  return process.env.MORVIK_CHROMIUM ?? chromiumPath();
}

export function launchChromium(executablePath) {
  const args = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
  return chromium.launch({ executablePath, headless: true, args });
}

// A browser of its own process, for what measures that process (the benchmarks): the server
// whose process() is the browser, and a connection to it.
export async function launchChromiumServer(executablePath, args = []) {
  const sandbox = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
  const server = await chromium.launchServer({ executablePath, headless: true, args: [...sandbox, ...args] });
  return { server, browser: await chromium.connect(server.wsEndpoint()) };
}

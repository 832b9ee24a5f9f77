// What every page test stands on: the built front end, the headless host, the page server in
// front of both, and a browser; stopped in the reverse order, the built files removed.
import { rmSync } from 'node:fs';
import { launchChromium } from './browser.js';
import { buildFrontEnd } from './buildFrontEnd.js';
import { startHost } from './hostProcess.js';
import { startPageServer } from './pageServer.js';

export async function startBrowserStack(program, chromiumPath) {
  const stack = {};
  try {
    stack.dist = await buildFrontEnd();
    stack.host = await startHost(program);
    stack.pages = await startPageServer(stack.dist, stack.host);
    stack.browser = await launchChromium(chromiumPath);
    return stack;
  } catch (error) {
    await stopBrowserStack(stack);
    throw error;
  }
}

export async function stopBrowserStack(stack) {
  await stack?.browser?.close();
  await stack?.pages?.close();
  await stack?.host?.stop();
  if (stack?.dist) rmSync(stack.dist, { recursive: true, force: true });
}

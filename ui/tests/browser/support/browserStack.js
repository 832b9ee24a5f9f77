// What every page test stands on: the built front end, the headless host, the page server in
// front of both, and a browser; with `fleet`, also the test fleet server and a second headless
// host, the other machine of the fleet. Stopped in the reverse order, the built files removed.
import { rmSync } from 'node:fs';
import { launchChromium } from './browser.js';
import { buildFrontEnd } from './buildFrontEnd.js';
import { startFleetServer } from './fleetServer.js';
import { startHost } from './hostProcess.js';
import { startPageServer } from './pageServer.js';

export async function startBrowserStack(program, chromiumPath, { fleet = false } = {}) {
  const stack = {};
  try {
    if (fleet) {
      stack.fleet = await startFleetServer();
      stack.other = await startHost(program);
    }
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

// A host that ended badly fails the caller, after the fleet's peers are stopped too.
export async function stopBrowserStack(stack) {
  try {
    await stack?.browser?.close();
    await stack?.pages?.close();
    await stack?.host?.stop();
    if (stack?.dist) rmSync(stack.dist, { recursive: true, force: true });
  } finally {
    try {
      await stack?.other?.stop();
    } finally {
      await stack?.fleet?.stop();
    }
  }
}

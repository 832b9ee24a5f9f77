// The front end's development server, its bridge calls and event stream passed on to the headless
// host. Browser tests use it where they reach the page's own modules by their source paths.
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';

const ui = fileURLToPath(new URL('../../..', import.meta.url));

export async function startDevServer(host) {
  const toHost = { target: host.url, headers: { 'X-Morvik-Token': host.token } };
  const server = await createServer({
    root: ui,
    logLevel: 'warn',
    // Bundled before the page asks, so that no late discovery reloads it mid-test.
    optimizeDeps: { include: ['vue', 'vue-router'] },
    server: { host: '127.0.0.1', port: 0, hmr: false, proxy: { '/invoke': toHost, '/events': toHost } },
  });
  await server.listen();
  return { url: server.resolvedUrls.local[0], close: () => server.close() };
}

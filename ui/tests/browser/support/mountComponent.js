// Served by the development server to browser tests: mounts one component of the page's own
// sources with the given props, and keeps every event it emits in `window.__EMITTED__`.
import { createApp, h } from 'vue';
import '/src/styles/index.css';

let mounted = null;

export async function mount(path, props, events) {
  mounted?.unmount();
  const component = (await import(/* @vite-ignore */ path)).default;
  window.__EMITTED__ = [];
  const listeners = Object.fromEntries(
    events.map((name) => [`on${name[0].toUpperCase()}${name.slice(1)}`, (...args) => window.__EMITTED__.push([name, ...args])]),
  );
  const element = document.createElement('div');
  document.body.replaceChildren(element);
  mounted = createApp({ render: () => h(component, { ...props, ...listeners }) });
  mounted.mount(element);
}

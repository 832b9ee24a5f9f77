// The front end's build and its unit tests. The window's content security policy allows no inline
// script, so the build keeps every script in module files.
import { fileURLToPath, URL } from 'node:url';
import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';

export default defineConfig({
  plugins: [vue()],
  resolve: {
    alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) },
  },
  build: {
    // The web view loads module scripts itself; no polyfill script is needed.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  test: {
    include: ['tests/**/*.test.js'],
    exclude: ['tests/browser/**', 'node_modules/**'],
    environment: 'node',
  },
});

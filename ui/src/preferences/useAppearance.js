// The appearance store, one for the window: the preference, the effective theme, and the start-up
// step that keeps it applied to the document from before the application mounts.
import { computed, reactive, ref, watch } from 'vue';
import { applyAppearance, checkAppearance, defaultAppearance, effectiveTheme, readAppearance } from './appearance.js';
import { keepWindowTheme } from '@/backend/bridge.js';
import { storageKey, writeJson } from './storage.js';

const appearance = reactive({ ...defaultAppearance });
const prefersDark = ref(true);
const theme = computed(() => effectiveTheme(appearance.theme, prefersDark.value));

function set(fields) {
  Object.assign(appearance, checkAppearance({ ...appearance, ...fields }));
}

function reset() {
  Object.assign(appearance, defaultAppearance);
}

// The shell paints the window in the kept theme before the page's first frame; where no shell
// keeps it (a browser, the tests), nothing is lost.
let keptTheme = null;
function keepTheme(value) {
  if (value === keptTheme) return;
  keptTheme = value;
  try {
    Promise.resolve(keepWindowTheme(value)).catch(() => {});
  } catch {
    // No bridge to the shell.
  }
}

function apply() {
  applyAppearance(document.documentElement, appearance, prefersDark.value);
  keepTheme(theme.value);
}

export function startAppearance() {
  Object.assign(appearance, readAppearance());
  const query = globalThis.matchMedia?.('(prefers-color-scheme: dark)');
  prefersDark.value = query ? query.matches : true;
  query?.addEventListener('change', (event) => {
    prefersDark.value = event.matches;
    if (appearance.theme === 'system') apply();
  });
  window.addEventListener('storage', (event) => {
    if (event.key === null || event.key === storageKey('appearance')) Object.assign(appearance, readAppearance());
  });
  watch(
    appearance,
    () => {
      writeJson('appearance', { ...appearance });
      apply();
    },
    { deep: true },
  );
  apply();
}

export function useAppearance() {
  return { appearance, theme, set, reset };
}

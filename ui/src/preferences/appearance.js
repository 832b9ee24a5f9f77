// The appearance preference (theme, size, accent): read with its checks, and applied to the root
// element, where the stylesheet reacts to it.
import { readJson } from './storage.js';

export const sizes = [80, 90, 100, 110, 125, 150];

// Built-in accents in swatch order, each with its dark and light colour.
export const accents = [
  { name: 'blue', dark: '#89b4fa', light: '#1a5ad8' },
  { name: 'lavender', dark: '#b4befe', light: '#4f5daf' },
  { name: 'mauve', dark: '#cba6f7', light: '#7e35de' },
  { name: 'pink', dark: '#f5c2e7', light: '#91497e' },
  { name: 'red', dark: '#f38ba8', light: '#c50e36' },
  { name: 'peach', dark: '#fab387', light: '#aa4307' },
  { name: 'green', dark: '#a6e3a1', light: '#2d701e' },
  { name: 'teal', dark: '#94e2d5', light: '#116e73' },
];

export const defaultAppearance = Object.freeze({ theme: 'dark', scale: 100, accent: 'blue' });

const customColour = /^#[0-9a-f]{6}$/i;

export function checkAppearance(value) {
  const r = value !== null && typeof value === 'object' && !Array.isArray(value) ? value : {};
  let accent = defaultAppearance.accent;
  if (accents.some((a) => a.name === r.accent)) accent = r.accent;
  else if (typeof r.accent === 'string' && customColour.test(r.accent)) accent = r.accent.toLowerCase();
  return {
    theme: ['dark', 'light', 'system'].includes(r.theme) ? r.theme : defaultAppearance.theme,
    scale: sizes.includes(r.scale) ? r.scale : defaultAppearance.scale,
    accent,
  };
}

export function readAppearance() {
  return checkAppearance(readJson('appearance'));
}

// "dark" or "light": for "system", what the web view reports (dark when it cannot say).
export function effectiveTheme(theme, prefersDark) {
  if (theme === 'system') return prefersDark === false ? 'light' : 'dark';
  return theme;
}

function luminance(hex) {
  const channel = (i) => {
    const c = parseInt(hex.slice(i, i + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}

export function contrastRatio(a, b) {
  const [la, lb] = [luminance(a), luminance(b)];
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

// The text colour drawn on an accent: whichever of the two contrasts more; dark on a tie.
export function onAccentColour(accent) {
  return contrastRatio(accent, '#ffffff') > contrastRatio(accent, '#11111b') ? '#ffffff' : '#11111b';
}

export function accentColour(accent, theme) {
  const builtIn = accents.find((a) => a.name === accent);
  return builtIn ? builtIn[theme] : accent;
}

// The size one step up or down the list from `scale` (from 100 when it is not in the list).
export function stepSize(scale, step) {
  const at = sizes.includes(scale) ? sizes.indexOf(scale) : sizes.indexOf(100);
  return sizes[Math.min(sizes.length - 1, Math.max(0, at + step))];
}

export function applyAppearance(root, appearance, prefersDark) {
  const theme = effectiveTheme(appearance.theme, prefersDark);
  root.setAttribute('data-theme', theme);
  root.style.zoom = appearance.scale === 100 ? '' : String(appearance.scale / 100);
  if (appearance.accent === 'blue') {
    root.style.removeProperty('--color-accent');
    root.style.removeProperty('--color-on-accent');
    return;
  }
  const colour = accentColour(appearance.accent, theme);
  root.style.setProperty('--color-accent', colour);
  root.style.setProperty('--color-on-accent', onAccentColour(colour));
}

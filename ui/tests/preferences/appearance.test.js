import { describe, expect, it } from 'vitest';
import { applyAppearance, effectiveTheme, onAccentColour, stepSize } from '@/preferences/appearance.js';
import { useCollapsedNodes } from '@/preferences/useCollapsedNodes.js';
import { installFakeStorage } from '../support/fakeBridge.js';

function fakeRoot() {
  const properties = new Map();
  return {
    attributes: {},
    setAttribute(name, value) {
      this.attributes[name] = value;
    },
    style: {
      zoom: '',
      setProperty: (name, value) => properties.set(name, value),
      removeProperty: (name) => properties.delete(name),
    },
    properties,
  };
}

describe('applying the appearance', () => {
  it('writes the theme, the zoom and a non-default accent with its contrasting text colour', () => {
    const root = fakeRoot();
    applyAppearance(root, { theme: 'light', scale: 125, accent: 'peach' }, true);
    expect(root.attributes['data-theme']).toBe('light');
    expect(root.style.zoom).toBe('1.25');
    expect(root.properties.get('--color-accent')).toBe('#aa4307');
    expect(root.properties.get('--color-on-accent')).toBe('#ffffff');
  });

  it('removes both accent properties for the default accent', () => {
    const root = fakeRoot();
    applyAppearance(root, { theme: 'dark', scale: 90, accent: '#fef9c3' }, true);
    expect(root.properties.get('--color-on-accent')).toBe('#11111b');
    applyAppearance(root, { theme: 'dark', scale: 100, accent: 'blue' }, true);
    expect(root.properties.size).toBe(0);
    expect(root.style.zoom).toBe('');
  });

  it('follows the system only for the theme "system"', () => {
    expect(effectiveTheme('system', false)).toBe('light');
    expect(effectiveTheme('system', undefined)).toBe('dark');
    expect(effectiveTheme('dark', false)).toBe('dark');
  });

  it('gives dark navy white text and pale yellow dark text', () => {
    expect(onAccentColour('#1e2a5a')).toBe('#ffffff');
    expect(onAccentColour('#fff3a0')).toBe('#11111b');
  });

  it('steps sizes along the list and stops at its ends', () => {
    expect(stepSize(100, 1)).toBe(110);
    expect(stepSize(80, -1)).toBe(80);
    expect(stepSize(150, 1)).toBe(150);
    expect(stepSize(95, -1)).toBe(90);
  });
});

describe('collapsed nodes', () => {
  it('toggles and opens keys and writes the set as a list at once', () => {
    const storage = installFakeStorage({ 'morvik:collapsed-nodes': '["p1"]' });
    const nodes = useCollapsedNodes();
    expect(nodes.isOpen('p1')).toBe(false);
    nodes.toggle('p1');
    nodes.toggle('refs:branches');
    expect(JSON.parse(storage.map.get('morvik:collapsed-nodes'))).toEqual(['refs:branches']);
    nodes.setOpen(['a', 'b'], false);
    nodes.setOpen(['refs:branches', 'a'], true);
    expect(JSON.parse(storage.map.get('morvik:collapsed-nodes'))).toEqual(['b']);
  });
});

import { describe, expect, it } from 'vitest';
import { normalizeMenu } from '@/shell/normalizeMenu.js';
import { clampMenu, rowMenuPosition, submenuOffset } from '@/shell/menuPlacement.js';

const a = { label: 'A' };
const b = { label: 'B' };

describe('normalizeMenu', () => {
  it('keeps one divider between items and none at the ends', () => {
    expect(normalizeMenu(['divider', a, 'divider', 'divider', 'divider', b, 'divider'])).toEqual([a, 'divider', b]);
  });

  it('tidies submenus the same way and leaves a list of dividers empty', () => {
    const parent = { label: 'P', children: ['divider', a, 'divider'] };
    expect(normalizeMenu([parent])).toEqual([{ label: 'P', children: [a] }]);
    expect(normalizeMenu(['divider', 'divider'])).toEqual([]);
  });
});

describe('menu placement', () => {
  const window = { width: 900, height: 600 };
  const size = { width: 160, height: 120 };

  it('holds a menu opened at the bottom-right corner 4 pixels inside the window', () => {
    expect(clampMenu({ x: 899, y: 599 }, size, window)).toEqual({ x: 900 - 160 - 4, y: 600 - 120 - 4 });
    expect(clampMenu({ x: 0, y: 1 }, size, window)).toEqual({ x: 4, y: 4 });
    expect(clampMenu({ x: 300, y: 200 }, size, window)).toEqual({ x: 300, y: 200 });
  });

  it('divides by the page zoom', () => {
    expect(clampMenu({ x: 899, y: 599 }, size, window, 1.25)).toEqual({ x: 736 / 1.25, y: 476 / 1.25 });
  });

  it('puts a submenu on the right, or on the left near the right edge, and lifts it near the bottom', () => {
    const parent = { left: 100, right: 260, top: 100, width: 160 };
    expect(submenuOffset(parent, size, window)).toEqual({ left: 160, top: 0, onLeft: false });
    const nearEdge = { left: 700, right: 860, top: 540, width: 160 };
    expect(submenuOffset(nearEdge, size, window)).toEqual({ left: -158, top: -(540 + 120 - 600 + 8), onLeft: true });
  });

  it('places a row menu 4 pixels under its trigger, aligned by the chosen edge', () => {
    const trigger = { left: 500, right: 526, bottom: 80 };
    expect(rowMenuPosition(trigger, 900, 'right')).toEqual({ top: 84, right: 374 });
    expect(rowMenuPosition(trigger, 900, 'left')).toEqual({ top: 84, left: 500 });
  });
});

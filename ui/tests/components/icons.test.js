import { describe, expect, test } from 'vitest';
import { iconPaths } from '@/components/icons.js';

describe('icons', () => {
  test('settings is a toothed wheel, not a sun that would read as a theme switch', () => {
    const parts = iconPaths.settings.split(/(?=M)/).map((part) => part.trim());
    // A sun's rays are short strokes of their own: "M12 2v3".
    const rays = parts.filter((part) => /^M[\d.]+[ ,][\d.]+\s*[hvl][\d., -]+$/i.test(part));
    expect(rays).toEqual([]);
    const wheel = parts.find((part) => part.endsWith('z') && (part.match(/L/g) ?? []).length >= 16);
    expect(wheel).toBeDefined();
  });
});

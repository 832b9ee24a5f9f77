// Where menus go: held 4 pixels inside the window, submenus beside their parent. Positions are in
// window pixels and are divided by the page zoom before they become style values.

const margin = 4;

// The top-left corner of a drawn menu of `size` opened at `point`.
export function clampMenu(point, size, windowSize, scale = 1) {
  return {
    x: Math.max(margin, Math.min(point.x, windowSize.width - size.width - margin)) / scale,
    y: Math.max(margin, Math.min(point.y, windowSize.height - size.height - margin)) / scale,
  };
}

// A submenu's offset from its parent item, on the parent's right, or on its left when it would
// reach the window's right edge; moved up when it would reach the bottom.
export function submenuOffset(parentRect, size, windowSize, scale = 1) {
  const onLeft = parentRect.right + size.width > windowSize.width - margin;
  const left = onLeft ? -(size.width - 2) : parentRect.width;
  const bottom = parentRect.top + size.height;
  const up = bottom > windowSize.height - margin ? bottom - windowSize.height + 8 : 0;
  return { left: left / scale, top: up ? -up / scale : 0, onLeft };
}

// A row menu 4 pixels below its trigger, its right edges lined up, or its left edges for a
// left-aligned one.
export function rowMenuPosition(triggerRect, windowWidth, align, scale = 1) {
  const top = (triggerRect.bottom + margin) / scale;
  if (align === 'right') return { top, right: (windowWidth - triggerRect.right) / scale };
  return { top, left: triggerRect.left / scale };
}

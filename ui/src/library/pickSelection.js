// Picking items of a list: counts, Shift ranges and Ctrl toggles with an anchor, and age cut-offs.

export function pickSummary(items, isPicked) {
  const count = items.filter(isPicked).length;
  return { count, all: items.length > 0 && count === items.length, some: count > 0 && count < items.length };
}

// `selection`: `keys` and `anchor`; `modifiers`: `range` (Shift) and `toggle` (Ctrl or Cmd).
export function pickSelection(selection, clicked, allKeys, modifiers) {
  if (modifiers.range && selection.anchor != null && allKeys.includes(selection.anchor)) {
    const from = allKeys.indexOf(selection.anchor);
    const to = allKeys.indexOf(clicked);
    const [low, high] = from <= to ? [from, to] : [to, from];
    return { keys: allKeys.slice(low, high + 1), anchor: selection.anchor };
  }
  if (modifiers.toggle) {
    const picked = new Set(selection.keys);
    if (picked.has(clicked)) picked.delete(clicked);
    else picked.add(clicked);
    return { keys: allKeys.filter((key) => picked.has(key)), anchor: clicked };
  }
  return { keys: [clicked], anchor: clicked };
}

export function olderThan(items, days, keyOf, timeOf, now = Date.now() / 1000) {
  const cutoff = now - days * 86400;
  return items.filter((item) => timeOf(item) < cutoff).map(keyOf);
}

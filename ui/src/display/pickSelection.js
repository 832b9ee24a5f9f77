// Multi-selection of list items: a plain click picks one, Shift a range from the anchor, Ctrl or
// Cmd toggles one; how many are picked; and the keys of the items older than a number of days.

// `count`, `all` (a list not empty, every item picked) and `some` (some but not every item).
export function pickSummary(items, isPicked) {
  const count = items.filter(isPicked).length;
  return { count, all: items.length > 0 && count === items.length, some: count > 0 && count < items.length };
}

export function pickSelection(order, current, key, { shift = false, toggle = false } = {}) {
  if (shift && current.anchor != null && order.includes(current.anchor)) {
    const from = order.indexOf(current.anchor);
    const to = order.indexOf(key);
    const [low, high] = from <= to ? [from, to] : [to, from];
    return { keys: order.slice(low, high + 1), anchor: current.anchor };
  }
  if (toggle) {
    const picked = current.keys.includes(key) ? current.keys.filter((k) => k !== key) : [...current.keys, key];
    return { keys: order.filter((k) => picked.includes(k)), anchor: key };
  }
  return { keys: [key], anchor: key };
}

// `items` with a Unix `time`; `keyOf` names each.
export function olderThan(items, days, keyOf, now = Date.now() / 1000) {
  const limit = now - days * 86400;
  return items.filter((item) => item.time < limit).map(keyOf);
}

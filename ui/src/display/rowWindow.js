// The window of a long list that is drawn: the rows in view and `overscan` rows beyond them on
// each side, for rows of one fixed height. `from` is how far the view's top lies below the list's
// first row (negative while the list starts lower down), `height` the view's height.
export function rowWindow(from, height, rowHeight, count, overscan) {
  const first = Math.min(count, Math.max(0, Math.floor(from / rowHeight) - overscan));
  const end = Math.min(count, Math.ceil((from + height) / rowHeight) + overscan);
  return { first, end: Math.max(first, end) };
}

// The page's zoom factor. Pointer and element coordinates are in zoomed pixels; every position
// written back as a style value is divided by it first.
export function uiScale(body = globalThis.document?.body) {
  const layoutWidth = body?.offsetWidth ?? 0;
  if (!layoutWidth) return 1;
  return body.getBoundingClientRect().width / layoutWidth;
}

// The filter's date fields: Unix seconds shown as a local minute and read back from one.
const two = (n) => String(n).padStart(2, '0');

export function localMinute(seconds) {
  if (seconds == null) return '';
  const d = new Date(seconds * 1000);
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}`;
}

// `endOfMinute` adds 59 seconds, so that "To" includes the whole minute; null when it does not read.
export function readMinute(text, endOfMinute = false) {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec((text ?? '').trim());
  if (!m) return null;
  const [, y, mo, d, h, mi] = m.map(Number);
  const at = new Date(y, mo - 1, d, h, mi, 0).getTime() / 1000;
  return Number.isFinite(at) ? at + (endOfMinute ? 59 : 0) : null;
}

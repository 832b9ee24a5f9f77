// A Unix time as local "YYYY-MM-DD HH:MM", or the date alone.
const two = (n) => String(n).padStart(2, '0');

export function dateText(seconds) {
  const d = new Date(seconds * 1000);
  return [String(d.getFullYear()).padStart(4, '0'), two(d.getMonth() + 1), two(d.getDate())].join('-');
}

export function dateTimeText(seconds) {
  const d = new Date(seconds * 1000);
  return `${dateText(seconds)} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

// A Unix time as local "YYYY-MM-DD HH:MM".
const two = (n) => String(n).padStart(2, '0');

export function dateTimeText(seconds) {
  const d = new Date(seconds * 1000);
  const date = [String(d.getFullYear()).padStart(4, '0'), two(d.getMonth() + 1), two(d.getDate())].join('-');
  return `${date} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

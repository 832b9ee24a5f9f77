// How old something is, as the lists show it.

const units = [
  [31536000, 'y'],
  [2592000, 'mo'],
  [604800, 'w'],
  [86400, 'd'],
  [3600, 'h'],
  [60, 'm'],
];

const nowSeconds = () => Date.now() / 1000;

// "3d ago" for a Unix time three days back; "just now" under a minute.
export function relativeAge(seconds, now = nowSeconds()) {
  const elapsed = Math.max(0, now - seconds);
  for (const [size, unit] of units) {
    if (elapsed >= size) return `${Math.floor(elapsed / size)}${unit} ago`;
  }
  return 'just now';
}

// The colour class of an age: "hot" under a day, "warm" under a week, "cool" under 30 days.
export function ageClass(seconds, now = nowSeconds()) {
  const days = (now - seconds) / 86400;
  if (days < 1) return 'hot';
  if (days < 7) return 'warm';
  if (days < 30) return 'cool';
  return 'cold';
}

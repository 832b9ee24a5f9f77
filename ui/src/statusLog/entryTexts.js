// The words and times of status log lines.

// "info" for a message that says nothing needed doing; "success" otherwise.
export function entryTone(message) {
  return /^(Already|Nothing)\b|^No \w/.test(message ?? '') ? 'info' : 'success';
}

const plural = (n, one, many) => (n === 1 ? one : many);

export function fetchSummaryText(summary) {
  if (!summary) return 'Fetched.';
  const parts = [];
  if (summary.newCommits) parts.push(`${summary.newCommits} ${plural(summary.newCommits, 'new commit', 'new commits')}`);
  if (summary.newRefs?.length) parts.push(`new: ${summary.newRefs.join(', ')}`);
  if (summary.updatedRefs?.length) parts.push(`moved: ${summary.updatedRefs.join(', ')}`);
  if (summary.deletedRefs?.length) parts.push(`gone: ${summary.deletedRefs.join(', ')}`);
  return parts.length ? `Fetched — ${parts.join(' · ')}` : 'Fetched — already up to date.';
}

const two = (n) => String(n).padStart(2, '0');

export function clockTime(ms) {
  const d = new Date(ms);
  return [d.getHours(), d.getMinutes(), d.getSeconds()].map(two).join(':');
}

function dayOf(ms) {
  const d = new Date(ms);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

function yesterdayOf(ms) {
  const d = new Date(ms);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() - 1).getTime();
}

// The heading above an entry where the day changes, or null.
export function dayHeading(time, previousTime, now = Date.now(), locale = undefined) {
  const day = dayOf(time);
  if (day === dayOf(previousTime ?? now)) return null;
  if (day === dayOf(now)) return 'Today';
  if (day === yesterdayOf(now)) return 'Yesterday';
  return new Date(time).toLocaleDateString(locale, { weekday: 'long', day: 'numeric', month: 'long' });
}

// How every screen turns a rejection into the text it shows: unchanged, never worded anew.
export function errorText(error) {
  if (error instanceof Error) return error.message;
  return String(error);
}

// The back end's refusal of a folder owned by someone else; the screens offer to trust it.
export function isOwnershipError(text) {
  return String(text).toLowerCase().includes('not owned by current user');
}

// The back end's answer for a fetch of a repository that has no remote to fetch from.
export function isNoRemoteError(text) {
  return /^no remote named origin\b/.test(String(text));
}

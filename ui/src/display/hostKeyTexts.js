// How host keys are named on screen: their types, where a trust came from, and the typed-name
// guard of removing a host that repositories use.

const typeNames = {
  'ssh-ed25519': 'Ed25519',
  'ecdsa-sha2-nistp256': 'ECDSA 256',
  'ecdsa-sha2-nistp384': 'ECDSA 384',
  'ecdsa-sha2-nistp521': 'ECDSA 521',
  'ssh-rsa': 'RSA',
  'ssh-dss': 'DSA',
};
const codeHostNames = new Set(['api.github.com', 'github.com']);

export function keyTypeName(type) {
  if (type == null) return 'type not known yet';
  return typeNames[type] ?? type;
}

export function sourceName(url) {
  let host;
  try {
    host = new URL(url).hostname;
  } catch {
    return url;
  }
  return codeHostNames.has(host) ? 'GitHub' : host;
}

export function keyOriginText(how) {
  if (how?.by === 'you') return 'trusted by you';
  if (how?.by === 'https') return `confirmed by ${sourceName(how.source)}`;
  return 'trusted before Morvik kept key types';
}

export function typedNameMatches(name, guarded, typed) {
  return guarded.length === 0 || typed.trim() === name;
}

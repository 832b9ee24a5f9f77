// The words for host keys and their confirmation, shared by the job prompt and the known-hosts
// settings.
import { dateTimeText } from '@/display/dateTimeText.js';

const typeNames = {
  'ssh-ed25519': 'Ed25519',
  'ecdsa-sha2-nistp256': 'ECDSA 256',
  'ecdsa-sha2-nistp384': 'ECDSA 384',
  'ecdsa-sha2-nistp521': 'ECDSA 521',
  'ssh-rsa': 'RSA',
  'ssh-dss': 'DSA',
};

export function keyTypeName(type) {
  if (type == null) return 'type not known yet';
  return typeNames[type] ?? type;
}

export function keyTypeList(keys) {
  return keys.map((key) => keyTypeName(key.kind)).join(', ');
}

// The code host's API and web hosts, whose published key lists are read.
const codeHostNames = new Set(['api.github.com', 'github.com']);

export function sourceName(url) {
  let host;
  try {
    host = new URL(url).hostname;
  } catch {
    return url;
  }
  if (!host) return url;
  return codeHostNames.has(host) ? 'GitHub' : host;
}

export function keyOriginText(how) {
  if (how?.by === 'you') return 'trusted by you';
  if (how?.by === 'https') return `confirmed by ${sourceName(how.source)}`;
  return 'trusted before Morvik kept key types';
}

// The text of the old key's trust: its origin and, when known, when it was trusted.
export function trustedLineText(key) {
  const origin = keyOriginText(key.how);
  return key.trustedAt != null ? `${origin} on ${dateTimeText(key.trustedAt)}` : origin;
}

// `text` and `tone` ("good", "bad" or "plain"), or null for a state with no text.
export function confirmationText(confirmation) {
  const source = sourceName(confirmation?.source ?? '');
  switch (confirmation?.state) {
    case 'confirmed':
      return { text: `${source} confirms this key.`, tone: 'good' };
    case 'not_listed':
      return { text: `${source}'s published list does not have this key.`, tone: 'bad' };
    case 'unavailable':
      return { text: `${source}'s list could not be read (${confirmation.why}). Not confirmed.`, tone: 'plain' };
    case 'no_list':
      return { text: 'Not confirmed: Morvik knows no published list for this host.', tone: 'plain' };
    case 'off':
      return { text: 'Not confirmed: checking over HTTPS is off in Settings.', tone: 'plain' };
    default:
      return null;
  }
}

export function canReplaceKey(question, typed) {
  return question.confirmation?.state === 'confirmed' || (typed ?? '').trim() === question.host;
}

export function typedNameMatches(name, guarded, typed) {
  return guarded.length === 0 || (typed ?? '').trim() === name;
}

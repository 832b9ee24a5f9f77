import { describe, expect, it } from 'vitest';
import { canReplaceKey, confirmationText, keyOriginText, keyTypeName, sourceName, typedNameMatches } from '@/display/hostKeyTexts.js';

describe('host key texts', () => {
  it('names key types, sources and origins', () => {
    expect([keyTypeName(null), keyTypeName('ecdsa-sha2-nistp384'), keyTypeName('ssh-new')]).toEqual(['type not known yet', 'ECDSA 384', 'ssh-new']);
    expect([sourceName('https://api.github.com/meta'), sourceName('https://keys.example.org/x'), sourceName('not a url')]).toEqual(['GitHub', 'keys.example.org', 'not a url']);
    expect(keyOriginText({ by: 'https', source: 'https://github.com/x' })).toBe('confirmed by GitHub');
    expect(keyOriginText({ by: 'earlier' })).toBe('trusted before Morvik kept key types');
    expect(confirmationText({ state: 'unavailable', source: 'https://keys.example.org', why: 'timed out' })).toEqual({
      text: "keys.example.org's list could not be read (timed out). Not confirmed.",
      tone: 'plain',
    });
    expect(confirmationText({ state: 'other' })).toBe(null);
  });

  it('lets a changed key be replaced when confirmed, or when the host is typed exactly', () => {
    const question = { host: 'git.example.com', confirmation: { state: 'not_listed', source: 'x' } };
    expect(canReplaceKey(question, '')).toBe(false);
    expect(canReplaceKey(question, '  git.example.com ')).toBe(true);
    expect(canReplaceKey(question, 'git.example.co')).toBe(false);
    expect(canReplaceKey({ ...question, confirmation: { state: 'confirmed' } }, '')).toBe(true);
    expect([typedNameMatches('h', [], ''), typedNameMatches('h', ['r'], ' h'), typedNameMatches('h', ['r'], 'x')]).toEqual([true, true, false]);
  });
});

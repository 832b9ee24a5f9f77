import { describe, expect, it } from 'vitest';
import { useAddRepository } from '@/library/useAddRepository.js';
import { installFakeBridge } from '../support/fakeBridge.js';

describe('clone destination suggestions', () => {
  it('keeps only the answer to the latest request, and stops once "Into" is edited', async () => {
    const pending = [];
    installFakeBridge({ clone_destination: (args) => new Promise((resolve) => pending.push(() => resolve(`/src/${args.url}`))) });
    const { fields, prepare, suggestDestination } = useAddRepository();
    prepare('p1|');
    fields.url = 'ser';
    const early = suggestDestination();
    fields.url = 'server';
    const late = suggestDestination();
    pending[1]();
    await late;
    pending[0]();
    await early;
    expect(fields.dest).toBe('/src/server');

    fields.destEdited = true;
    fields.url = 'other';
    await suggestDestination();
    expect(pending).toHaveLength(2);
    expect(fields.dest).toBe('/src/server');
  });
});

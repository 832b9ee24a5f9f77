import { describe, expect, it } from 'vitest';
import { groupById, resultOf } from '@/settings/agentRules.js';
import { actionCell, groupCell, sessionCell, sessionExtras } from '@/settings/permissionCells.js';

const cols = (...rules) => rules.map((r) => ({ rules: r }));

describe('permission cells', () => {
  it('draws inherited cells dashed and the set one solid', () => {
    const columns = cols({}, {}, { read: 'allow' });
    const read = groupById('read');
    expect([0, 1, 2].map((i) => groupCell(columns, i, read))).toEqual([
      { mode: 'off', dashed: true },
      { mode: 'off', dashed: true },
      { mode: 'allow', dashed: false },
    ]);
    expect(resultOf(columns.map((c) => c.rules)).list_refs.mode).toBe('allow');
  });

  it('lets an action rule go over its group and mixes the group result', () => {
    const columns = cols({}, { remote: 'allow' }, { push: 'ask' });
    expect(actionCell(columns, 2, 'push')).toEqual({ mode: 'ask', dashed: false });
    expect(groupCell(columns, 2, groupById('remote'))).toEqual({ mode: 'allow', dashed: true });
    const result = resultOf(columns.map((c) => c.rules));
    expect(new Set(groupById('remote').actions.map((a) => result[a].mode)).size).toBe(2);
  });

  it('counts a session rule above the result as an extra, one below as none', () => {
    const result = resultOf([{ read: 'allow', fetch: 'allow', remote: 'ask' }]);
    expect(sessionCell({ fetch: 'off' }, 'fetch', result)).toEqual({ mode: 'off', dashed: false, extra: false });
    expect(sessionCell({ push: 'allow' }, 'push', result)).toEqual({ mode: 'allow', dashed: false, extra: true });
    expect(sessionExtras({ push: 'allow', fetch: 'off' }, result)).toEqual(['push']);
  });
});

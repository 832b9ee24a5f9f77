import { beforeAll, describe, expect, it } from 'vitest';
import { clearFailure, clearLog, loadOlder, recordResult, useRepoLog, useScopeLog } from '@/statusLog/logLists.js';
import { installFakeBridge } from '../support/fakeBridge.js';

const kept = (id, fields = {}) => ({ id, time: id * 1000, repo_id: 'r1', repo: 'api', kind: 'info', text: `e${id}`, ...fields });
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

let bridge;
let pages;
let clearRefuses = true;

beforeAll(() => {
  pages = [];
  bridge = installFakeBridge({
    log_read: (args) => pages.shift()?.(args) ?? { entries: [], more: false },
    log_append: (args) => kept(50, { repo_id: args.repoId, kind: args.kind, text: args.text, commands: args.commands }),
    log_clear: () => {
      if (clearRefuses) throw 'activity lock poisoned';
      return null;
    },
  });
});

describe('status log lists', () => {
  it('fills a list with the newest page and puts older pages in front', async () => {
    pages.push(() => ({ entries: [kept(10), kept(11)], more: true }));
    const all = useScopeLog('all');
    await settle();
    expect(bridge.callsOf('log_read')[0].args).toEqual({ scope: 'all', repoId: null, before: null, limit: 300 });
    expect(all.entries.map((e) => e.text)).toEqual(['e10', 'e11']);
    expect(all.entries[0]).toMatchObject({ key: 10, source: 'note', repoId: 'r1', repo: 'api' });
    expect(all.more).toBe(true);

    pages.push(() => ({ entries: [kept(8), kept(10)], more: false }));
    await loadOlder('all');
    expect(bridge.callsOf('log_read')[1].args.before).toBe(10);
    expect(all.entries.map((e) => e.text)).toEqual(['e8', 'e10', 'e11']);
    expect(all.more).toBe(false);
  });

  it('routes live entries: agents to their repository and to "agents", everything to "all", each once', async () => {
    const repo = useRepoLog('r1');
    const agents = useScopeLog('agents');
    await settle();
    bridge.emit('log-entry', kept(20, { agent: true, agent_name: 'Claude', agent_id: 'a1' }));
    bridge.emit('log-entry', kept(20, { agent: true }));
    bridge.emit('log-entry', kept(21, { kind: 'error' }));
    expect(repo.entries.map((e) => e.key)).toEqual([20]);
    expect(repo.entries[0]).toMatchObject({ agent: true, agentName: 'Claude', agentId: 'a1' });
    expect(agents.entries.map((e) => e.key)).toEqual([20]);
    const all = useScopeLog('all');
    expect(all.entries.slice(-2).map((e) => [e.key, e.source])).toEqual([
      [20, 'note'],
      [21, 'error'],
    ]);
  });

  it('records a result in the kept log and shows the stored entry once', async () => {
    await recordResult('r1', 'success', 'Cloned api', ['git clone x']);
    bridge.emit('log-entry', kept(50, { kind: 'success', text: 'Cloned api' }));
    const repo = useRepoLog('r1');
    expect(repo.entries.filter((e) => e.key === 50)).toHaveLength(1);
    expect(bridge.callsOf('log_append')[0].args).toEqual({
      repoId: 'r1',
      kind: 'success',
      text: 'Cloned api',
      commands: ['git clone x'],
    });
  });

  it('caps a full list at 1000 when a live entry arrives', async () => {
    pages.push(() => ({ entries: Array.from({ length: 1000 }, (_, i) => kept(1000 + i, { repo_id: 'r9' })), more: true }));
    const repo = useRepoLog('r9');
    await settle();
    bridge.emit('log-entry', kept(5000, { repo_id: 'r9', agent: true }));
    expect(repo.entries).toHaveLength(1000);
    expect(repo.entries[0].key).toBe(1001);
    expect(repo.entries[999].key).toBe(5000);
  });

  it('shows the entries again with the error when the kept log refuses to clear them', async () => {
    const shown = useRepoLog('r1').entries;
    const allShown = useScopeLog('all').entries;
    expect(shown.length).toBeGreaterThan(0);
    await clearLog('repo', 'r1');
    expect(useRepoLog('r1').entries).toEqual(shown);
    expect(useScopeLog('all').entries).toEqual(allShown);
    expect(clearFailure.value).toBe('activity lock poisoned');
  });

  it('clears a scope on every list', async () => {
    clearRefuses = false;
    await clearLog('repo', 'r1');
    expect(clearFailure.value).toBeNull();
    expect(useRepoLog('r1').entries).toEqual([]);
    expect(useScopeLog('all').entries.some((e) => e.repoId === 'r1')).toBe(false);
    expect(useRepoLog('r9').entries).toHaveLength(1000);
    expect(bridge.callsOf('log_clear')[0].args).toEqual({ scope: 'repo', repoId: 'r1' });
    await clearLog('all');
    expect(useRepoLog('r9').entries).toEqual([]);
    expect(useRepoLog('r9').more).toBe(false);
  });
});

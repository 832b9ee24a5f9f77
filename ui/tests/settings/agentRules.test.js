import { describe, expect, it } from 'vitest';
import { levelRules, nextRule, resultOf, summaryText } from '@/settings/agentRules.js';

describe('agent levels and results', () => {
  it('turns the write level into group and action rules', () => {
    expect(levelRules('write')).toEqual({
      read: 'allow',
      fetch: 'allow',
      working_tree: 'allow',
      branches: 'allow',
      history: 'allow',
      add_worktree: 'ask',
      remove_worktree: 'off',
      remote: 'off',
      destructive: 'off',
      lfs_pull: 'allow',
      update_submodules: 'allow',
      lock_file: 'off',
      unlock_file: 'off',
    });
  });

  it.each([
    [[], 'Closed'],
    [[levelRules('write_ask')], 'Reads, fetches, changes (asks)'],
    [[levelRules('push')], 'Reads, fetches, changes (some asked), pushes (asks), discards (asks)'],
    [[levelRules('push_always')], 'Reads, fetches, changes, pushes, discards'],
    [[{ read: 'allow', fetch: 'ask' }], 'Reads, fetches (asks)'],
  ])('summarises %j as %s', (sets, text) => {
    expect(summaryText(resultOf(sets))).toBe(text);
  });

  it('lets later sets and action rules win, never asking for reads', () => {
    const result = resultOf([{ remote: 'allow' }, { read: 'ask' }, { push: 'ask' }]);
    expect(result.push).toEqual({ mode: 'ask', from: 2 });
    expect(result.push_tag).toEqual({ mode: 'allow', from: 0 });
    expect(result.list_refs).toEqual({ mode: 'off', from: 1 });
  });

  it('cycles cells, skipping ask where the group never asks', () => {
    expect([undefined, 'allow', 'off'].map((v) => nextRule(v, false))).toEqual(['allow', 'off', undefined]);
    expect([undefined, 'allow', 'ask', 'off', 'weird'].map((v) => nextRule(v, true))).toEqual(['allow', 'ask', 'off', undefined, undefined]);
  });
});

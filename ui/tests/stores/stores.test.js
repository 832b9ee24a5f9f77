import { describe, expect, it } from 'vitest';
import { acceptsFleetStatus } from '@/stores/fleetStatusRule.js';
import { useLibrary } from '@/stores/useLibrary.js';
import { installFakeBridge } from '../support/fakeBridge.js';

describe('fleet status revisions', () => {
  it('keeps the newest status: an older one is dropped, an equal one replaces', () => {
    expect(acceptsFleetStatus(null, { revision: 1 })).toBe(true);
    expect(acceptsFleetStatus({ revision: 5 }, { revision: 4 })).toBe(false);
    expect(acceptsFleetStatus({ revision: 5 }, { revision: 5 })).toBe(true);
    expect(acceptsFleetStatus({ revision: 5 }, { revision: 6 })).toBe(true);
  });
});

describe('library store', () => {
  it('takes the whole library a call answers and keeps it when a call fails', async () => {
    const bridge = installFakeBridge({
      get_library: {
        profiles: [{ id: 'p1', name: 'Work', color: '#f38ba8', ssh_key_path: null, use_agent: true }],
        projects: [],
        repos: [],
        git: {},
      },
      update_profile: () => {
        throw 'name must not be empty';
      },
    });
    const store = useLibrary();
    await store.load();
    expect(store.loaded.value).toBe(true);
    expect(store.tree.value.map((n) => n.profile.name)).toEqual(['Work']);

    await expect(store.updateProfile({ ...store.library.value.profiles[0], name: '' })).rejects.toBe('name must not be empty');
    expect(store.library.value.profiles[0].name).toBe('Work');
    expect(bridge.callsOf('update_profile')[0].args).toEqual({
      profileId: 'p1',
      name: '',
      color: '#f38ba8',
      sshKeyPath: null,
      useAgent: true,
      authorName: null,
      authorEmail: null,
      alwaysMergeCommit: false,
    });
  });
});

// The profile "Work" most page tests put their repositories under, with Ada as its commit identity.
import { hostInvoke } from './hostProcess.js';

export async function makeWorkProfile(host) {
  const profile = (await hostInvoke(host, 'create_profile', { name: 'Work', color: '#f5c2e7' })).profiles[0];
  await hostInvoke(host, 'update_profile', {
    profileId: profile.id,
    name: profile.name,
    color: profile.color,
    sshKeyPath: null,
    useAgent: false,
    authorName: 'Ada',
    authorEmail: 'ada@example.com',
  });
  return profile;
}

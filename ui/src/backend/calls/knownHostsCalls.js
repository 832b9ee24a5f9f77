// The known SSH hosts and their published keys.
import { invoke } from '../bridge.js';
import { toKnownHosts } from '../forms/jobs.js';

const hosts = async (command, args) => toKnownHosts(await invoke(command, args));

export const knownHosts = () => hosts('known_hosts');
export const removeKnownHost = (host, fingerprint) => hosts('remove_known_host', { host, fingerprint });
export const setHostPublishedKeys = (host, url) => hosts('set_host_published_keys', { host, url });
export const setConfirmHostKeysOverHttps = (on) => hosts('set_confirm_host_keys_over_https', { on });
export const checkHostPublishedKeys = (host) => invoke('check_host_published_keys', { host });

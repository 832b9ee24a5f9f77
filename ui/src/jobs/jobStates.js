// The jobs store's state, one per library repository for the page's lifetime, and the running
// jobs that the status log shows at its bottom.
import { computed, reactive } from 'vue';
import { useLibrary } from '@/stores/useLibrary.js';

export const states = reactive(new Map());

function idleState() {
  return {
    status: null,
    statusError: null,
    fetching: false,
    checking: false,
    syncing: false,
    progress: null,
    progressAgent: false,
    lastFetch: null,
    lastCheck: null,
    lastSync: null,
  };
}

// Asking for a repository without a state yields the idle default and creates nothing.
const idle = Object.freeze(idleState());

export function stateOf(repoId) {
  return states.get(repoId) ?? idle;
}

// The state of a repository, created on first use.
export function ensureState(repoId) {
  if (!states.has(repoId)) states.set(repoId, idleState());
  return states.get(repoId);
}

export const running = computed(() =>
  useLibrary()
    .library.value.repos.filter((repo) => states.get(repo.id)?.progress != null)
    .map((repo) => {
      const state = states.get(repo.id);
      return { repoId: repo.id, repo: repo.name, text: state.progress, agent: state.progressAgent };
    }),
);

// The agent access store, one for the page: the agent server's status and the access rules.
// It subscribes to "agent-status" the first time a screen asks for it.
import { shallowRef } from 'vue';
import * as backend from '@/backend/calls/agentCalls.js';
import { onAgentStatus } from '@/backend/events.js';
import { toAgentAccess } from '@/backend/forms/agents.js';

const status = shallowRef(null);
const access = shallowRef(toAgentAccess({}));
let started = false;

// Background reads ignore failures: the screens show what they have.
function readAccessQuietly() {
  return backend.getAgentAccess().then(
    (answer) => (access.value = answer),
    () => {},
  );
}

function readBoth() {
  return Promise.all([
    backend.agentAccessStatus().then(
      (answer) => (status.value = answer),
      () => {},
    ),
    readAccessQuietly(),
  ]);
}

function start() {
  if (started) return;
  started = true;
  onAgentStatus((payload) => {
    status.value = payload;
    readAccessQuietly();
  }).catch(() => {});
  readBoth();
}

async function changeAccess(call) {
  access.value = await call;
  status.value = await backend.agentAccessStatus();
}

async function changeStatus(call) {
  status.value = await call;
}

const store = {
  status,
  access,
  refresh: readBoth,
  setLevel: (repoIds, level) => changeAccess(backend.setAgentAccess(repoIds, level)),
  setRules: (scope, id, rules) => changeAccess(backend.setAgentRules(scope, id, rules)),
  setSession: (session, repoId, rules) => changeAccess(backend.setSessionRules(session, repoId, rules)),
  forget: (session, repoId) => changeAccess(backend.forgetSession(session, repoId)),
  forgetUnseen: (days) => changeAccess(backend.forgetUnseenSessions(days)),
  clearAll: () => changeAccess(backend.clearAgentAccess()),
  confirmSessions: (session = null) => changeStatus(backend.confirmSessionConnections(session)),
  enable: () => changeStatus(backend.enableAgentAccess()),
  disable: () => changeStatus(backend.disableAgentAccess()),
  disconnect: (id) => changeStatus(backend.disconnectAgent(id)),
};

export function useAgentAccess() {
  start();
  return store;
}

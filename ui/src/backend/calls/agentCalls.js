// Agent access rules and the agent server: direct calls, never sent to another machine.
import { invoke } from '../bridge.js';
import { toAgentAccess, toAgentStatus } from '../forms/agents.js';

const access = async (command, args) => toAgentAccess(await invoke(command, args));
const status = async (command, args) => toAgentStatus(await invoke(command, args));

export const getAgentAccess = () => access('get_agent_access');
export const setAgentAccess = (repoIds, level) => access('set_agent_access', { repoIds, level });
export const setAgentRules = (scope, id, rules) => access('set_agent_rules', { scope, id, rules });
export const setSessionRules = (session, repoId, rules) => access('set_session_rules', { session, repoId, rules });
export const forgetSession = (session, repoId) => access('forget_session', { session, repoId });
export const forgetUnseenSessions = (days) => access('forget_unseen_sessions', { days });
export const clearAgentAccess = () => access('clear_agent_access');

export const agentAccessStatus = () => status('agent_access_status');
export const enableAgentAccess = () => status('enable_agent_access');
export const disableAgentAccess = () => status('disable_agent_access');
export const confirmSessionConnections = (session = null) => status('confirm_session_connections', { session });
export const disconnectAgent = (id) => status('disconnect_agent', { id });

// The words around a status log line: its icon, its repository button and its agent mark.

const icons = { success: 'check', info: 'info', progress: 'refresh', error: 'attention' };

export function lineIcon(kind) {
  return icons[kind] ?? null;
}

export function repoButton(entry) {
  if (!entry.repoId) return null;
  return {
    label: entry.repo ? entry.repo : 'removed repository',
    tooltip: `Open ${entry.repo ? entry.repo : 'the repository'}`,
  };
}

export function agentMark(entry) {
  if (!entry.agent) return null;
  const named = entry.agentName && entry.agentName !== 'agent';
  return {
    label: entry.agentName || 'agent',
    tooltip: `Done by ${named ? entry.agentName : 'an agent'}, through Morvik's MCP server`,
  };
}

export const emptyTexts = {
  repo: 'What you do in this repository is reported here.',
  agents: "What agents do through Morvik's MCP server, in any repository, is reported here.",
  all: 'What happens in any repository is reported here.',
};

export const tabs = [
  { id: 'repo', label: 'This repository', tooltip: 'What happened in this repository, by you or an agent' },
  { id: 'agents', label: 'Agents', tooltip: "What agents did through Morvik's MCP server, in any repository" },
  { id: 'all', label: 'All', tooltip: 'Everything, in every repository' },
];

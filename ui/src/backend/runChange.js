// A changing repository call: its equivalent command lines are kept for the status log.
import { callRepository } from './callRepository.js';
import { keepCommands } from './pendingCommands.js';

// Resolves with the reply's message (nothing when it has none).
export async function runChange(repoPath, command, args) {
  const reply = await callRepository(command, args);
  keepCommands(repoPath, reply?.commands);
  return reply?.message;
}

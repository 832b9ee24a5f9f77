// The title of the dialog that shows a job's question, and the answer closing it gives.

export function questionTitle(entry) {
  const q = entry.question;
  let text;
  if (q.kind === 'passphrase') text = 'unlock the SSH key';
  else if (q.situation === 'changed') text = `${q.host}'s host key changed`;
  else text = 'trust this server?';
  if (entry.agent) text = `For an agent: ${text}`;
  return text.charAt(0).toUpperCase() + text.slice(1);
}

export const questionHelp = (question) => (question.kind === 'passphrase' ? 'ssh' : 'host-keys');

export const closingAnswer = (question) =>
  question.kind === 'passphrase' ? { kind: 'passphrase', passphrase: '' } : { kind: 'trust_host', trust: false };

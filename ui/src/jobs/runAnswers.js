// The answers one run of jobs shares: one press of "Fetch all" or "Pull all", or a single job.

export function newRun() {
  return { passphrases: new Map(), trustedHosts: new Set() };
}

// The key a question is shared under within a run.
export function questionKey(question) {
  if (question.kind === 'passphrase') return `p:${question.keyPath}`;
  return `h:${question.host} ${question.fingerprint}`;
}

// The run's stored answer to the question, or null.
export function reuseAnswer(run, question) {
  if (question.kind === 'passphrase') {
    // Asked again, the key refused the run's passphrase: the user types another.
    if (question.attempt > 1) return null;
    return run.passphrases.has(question.keyPath)
      ? { kind: 'passphrase', passphrase: run.passphrases.get(question.keyPath) }
      : null;
  }
  return run.trustedHosts.has(questionKey(question)) ? { kind: 'trust_host', trust: true } : null;
}

// A passphrase, or trust given, serves the run's other jobs; a cancel or a refusal never does.
export function isShareable(answer) {
  return answer.kind === 'passphrase' || (answer.kind === 'trust_host' && answer.trust === true);
}

// Keeps a shareable answer in the run for the questions still to come.
export function storeAnswer(run, question, answer) {
  if (answer.kind === 'passphrase' && question.kind === 'passphrase') {
    run.passphrases.set(question.keyPath, answer.passphrase);
  } else if (answer.kind === 'trust_host' && answer.trust === true && question.kind !== 'passphrase') {
    run.trustedHosts.add(questionKey(question));
  }
}

// Job events, job questions and host keys in the front end's form. A plain copy; nothing is
// validated.
import { toSnapshot } from './repository.js';

export function toHostKey(k) {
  return { kind: k.kind, fingerprint: k.fingerprint, trustedAt: k.trusted_at, how: k.how, lastSeen: k.last_seen };
}

export function toKnownHosts(r) {
  return {
    confirmOverHttps: r.confirm_over_https,
    hosts: (r.hosts ?? []).map((h) => ({
      host: h.host,
      keys: (h.keys ?? []).map(toHostKey),
      replaced: (h.replaced ?? []).map((x) => ({
        kind: x.kind,
        fingerprint: x.fingerprint,
        replacedAt: x.replaced_at,
        by: x.by,
      })),
      published: h.published,
      usedBy: h.used_by,
    })),
  };
}

export function toJobQuestion(q) {
  if (q.kind === 'passphrase') {
    // Asked again after a wrong passphrase, the question says which attempt it is.
    const again = q.attempt != null ? { attempt: q.attempt, attempts: q.attempts } : {};
    return { kind: 'passphrase', keyPath: q.key_path, ...again };
  }
  const question = {
    kind: q.kind,
    host: q.host,
    keyType: q.key_type,
    fingerprint: q.fingerprint,
    confirmation: q.confirmation,
  };
  if (q.situation === 'new_type') {
    return { ...question, situation: 'new_type', trusted: (q.trusted ?? []).map(toHostKey) };
  }
  if (q.situation === 'changed') {
    return { ...question, situation: 'changed', old: toHostKey(q.old), wasReplaced: q.was_replaced };
  }
  return { ...question, situation: 'new_host' };
}

// The summary of a fetch, as "done" events and agent activity carry it.
export function toFetchSummary(s) {
  if (s == null) return s;
  return {
    newCommits: s.new_commits,
    updatedRefs: s.updated_refs,
    newRefs: s.new_refs,
    deletedRefs: s.deleted_refs,
  };
}

// A snapshot that is absent or null stays absent.
function withSnapshot(form, e) {
  if (e.snapshot != null) form.snapshot = toSnapshot(e.snapshot);
  return form;
}

export function toJobEvent(e) {
  switch (e.kind) {
    case 'progress':
      return { kind: e.kind, message: e.message };
    case 'question':
      return { kind: e.kind, questionId: e.question_id, question: toJobQuestion(e.question) };
    case 'done':
      return withSnapshot({ kind: e.kind, summary: toFetchSummary(e.summary), commands: e.commands ?? [] }, e);
    case 'checked':
      return withSnapshot({ kind: e.kind, failures: e.failures, commands: e.commands ?? [] }, e);
    case 'synced':
      return withSnapshot({ kind: e.kind, message: e.message, commands: e.commands ?? [] }, e);
    case 'cloned':
      return { kind: e.kind, path: e.path, message: e.message, commands: e.commands ?? [] };
    case 'failed':
      return { kind: e.kind, error: e.error };
    default:
      return { ...e };
  }
}

// The align dialog's plan with the record's own keys, as `start_align_job` reads it.
export function fromAlignPlan(p) {
  return {
    new_branch: p.newBranch,
    tag: p.tag,
    push_tag: p.pushTag,
    items: p.items.map((i) => ({ path: i.path, commit: i.commit, tag: i.tag, push_tag: i.pushTag })),
    message: p.message,
    push: p.push,
    author_name: p.authorName,
    author_email: p.authorEmail,
  };
}

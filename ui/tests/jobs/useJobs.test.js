import { beforeEach, describe, expect, it } from 'vitest';
import { useJobs } from '@/jobs/useJobs.js';
import { runPool } from '@/jobs/runPool.js';
import { attentionReasons } from '@/library/libraryScope.js';
import { useLibrary } from '@/stores/useLibrary.js';
import { installFakeBridge } from '../support/fakeBridge.js';

const settle = async () => {
  for (let i = 0; i < 20; i++) await new Promise((resolve) => setTimeout(resolve, 0));
};

const status = { current_branch: 'main', changed_files: 0, ahead: 0, behind: 0, unpushed_branches: 0, worktrees: [] };

let prefix = 0;
// A library of `n` repositories under one profile that fetches with the key "/keys/team".
function makeRepos(n) {
  prefix += 1;
  const repos = Array.from({ length: n }, (_, i) => ({
    id: `r${prefix}-${i}`,
    profileId: 'p1',
    projectId: null,
    name: `repo-${i}`,
    path: `/src/${prefix}/repo-${i}`,
    sshKeyPath: null,
    useAgent: null,
    alwaysMergeCommit: null,
    git: {},
  }));
  useLibrary().library.value = {
    profiles: [{ id: 'p1', name: 'Work', sshKeyPath: '/keys/team', useAgent: false }],
    projects: [],
    repos,
    git: {},
  };
  return repos;
}

// A bridge whose jobs run until the test ends them; `started` holds each start's job id and path.
function jobBridge() {
  const started = [];
  const bridge = installFakeBridge({
    start_fetch_job: (args) => {
      const id = `job-${started.length + 1}`;
      started.push({ id, path: args.repoPath, sshKeyPath: args.sshKeyPath });
      return id;
    },
    start_push_job: () => 'push-1',
    repo_status: status,
    answer_job_question: null,
    log_append: (args) => ({ id: 1, time: 0, kind: args.kind, text: args.text, commands: args.commands }),
  });
  const emit = (jobId, event) => bridge.emit('job-event', { job_id: jobId, event });
  return { bridge, started, emit };
}

const upToDate = { new_commits: 0, new_refs: [], updated_refs: [], deleted_refs: [] };
const passphraseQuestion = { kind: 'passphrase', key_path: '/keys/team' };
const hostQuestion = {
  kind: 'host_key',
  situation: 'new_host',
  host: 'git.example.com',
  key_type: 'ssh-ed25519',
  fingerprint: 'SHA256:abc',
  confirmation: { state: 'no_list' },
};

describe('jobs store', () => {
  const jobs = useJobs();
  beforeEach(() => jobs.questions.splice(0));

  it('fetches ten repositories at most four at a time, in order, and answers after every status read', async () => {
    const { bridge, started, emit } = jobBridge();
    const repos = makeRepos(10);
    let finished = false;
    const run = jobs.refresh(repos, { keep: true }).then(() => (finished = true));
    await settle();
    expect(started.map((s) => s.path)).toEqual(repos.slice(0, 4).map((r) => r.path));
    expect(started[0].sshKeyPath).toBe('/keys/team');

    for (let ended = 0; ended < 10; ended++) {
      emit(`job-${ended + 1}`, { kind: 'done', summary: upToDate, commands: [] });
      await settle();
      const running = started.length - (ended + 1);
      expect(running).toBeLessThanOrEqual(4);
    }
    await run;
    expect(finished).toBe(true);
    expect(started.map((s) => s.path)).toEqual(repos.map((r) => r.path));
    expect(bridge.callsOf('repo_status')).toHaveLength(10);
    expect(jobs.stateOf(repos[9].id)).toMatchObject({ fetching: false, progress: null, status: { currentBranch: 'main' } });
    expect(bridge.callsOf('log_append')).toEqual([]);
  });

  it('shares a passphrase within the run: queued twins are answered, a later one automatically, once', async () => {
    const { bridge, emit } = jobBridge();
    const repos = makeRepos(3);
    jobs.refresh(repos);
    await settle();
    emit('job-1', { kind: 'question', question_id: 'q-1', question: passphraseQuestion });
    emit('job-2', { kind: 'question', question_id: 'q-2', question: passphraseQuestion });
    expect(jobs.questions.map((q) => q.repoName)).toEqual(['repo-0', 'repo-1']);
    expect(jobs.stateOf(repos[0].id).progress).toBe(null);

    await jobs.answer(jobs.questions[0], { kind: 'passphrase', passphrase: 'secret' });
    expect(jobs.questions).toEqual([]);
    // Each answer names the question of its own job.
    const answered = () =>
      bridge
        .callsOf('answer_job_question')
        .map((c) => [c.args.jobId, c.args.answer.question_id, c.args.answer.passphrase]);
    expect(answered()).toEqual([
      ['job-1', 'q-1', 'secret'],
      ['job-2', 'q-2', 'secret'],
    ]);

    emit('job-3', { kind: 'question', question_id: 'q-3', question: passphraseQuestion });
    expect(jobs.questions).toEqual([]);
    expect(answered().at(-1)).toEqual(['job-3', 'q-3', 'secret']);
    // The passphrase was wrong: the same job asks again and this time the user is asked, told so.
    emit('job-3', { kind: 'question', question_id: 'q-4', question: { ...passphraseQuestion, attempt: 2, attempts: 3 } });
    expect(jobs.questions.map((q) => q.jobId)).toEqual(['job-3']);
    expect(jobs.questions[0].question).toMatchObject({ keyPath: '/keys/team', attempt: 2, attempts: 3 });

    emit('job-3', { kind: 'failed', error: 'authentication failed' });
    await settle();
    expect(jobs.questions).toEqual([]);
    expect(jobs.stateOf(repos[2].id).lastFetch.error).toBe('authentication failed');
  });

  it("answers \"Don't trust\" to one job only; another job of the run asking the same is asked again", async () => {
    const { bridge, emit } = jobBridge();
    jobs.refresh(makeRepos(2));
    await settle();
    emit('job-1', { kind: 'question', question: hostQuestion });
    emit('job-2', { kind: 'question', question: hostQuestion });
    await jobs.answer(jobs.questions[0], { kind: 'trust_host', trust: false });
    expect(bridge.callsOf('answer_job_question').map((c) => c.args.jobId)).toEqual(['job-1']);
    expect(jobs.questions.map((q) => q.jobId)).toEqual(['job-2']);
    await jobs.answer(jobs.questions[0], { kind: 'trust_host', trust: true });
    emit('job-2', { kind: 'question', question: { ...hostQuestion, fingerprint: 'SHA256:other' } });
    expect(jobs.questions).toHaveLength(1);
  });

  it('keeps in the log only fetches that brought something or failed', async () => {
    const { bridge, emit } = jobBridge();
    const repos = makeRepos(3);
    const run = jobs.refresh(repos, { keep: true });
    await settle();
    emit('job-1', { kind: 'done', summary: upToDate });
    emit('job-2', { kind: 'done', summary: { new_commits: 2, new_refs: [], updated_refs: [], deleted_refs: [] }, commands: ['git fetch origin'] });
    emit('job-3', { kind: 'failed', error: 'could not resolve host' });
    await run;
    expect(bridge.callsOf('log_append').map((c) => [c.args.repoId, c.args.kind, c.args.text, c.args.commands])).toEqual([
      [repos[1].id, 'success', 'Fetched — 2 new commits', ['git fetch origin']],
      [repos[2].id, 'error', 'could not resolve host', []],
    ]);
    expect(jobs.stateOf(repos[1].id).lastFetch.summary.newCommits).toBe(2);
  });

  it('skips a repository without a remote in a bulk fetch: no error kept, nothing to attend to', async () => {
    const { bridge, emit } = jobBridge();
    const [repo] = makeRepos(1);
    const run = jobs.refresh([repo], { keep: true });
    await settle();
    emit('job-1', {
      kind: 'failed',
      error: "no remote named origin: remote 'origin' does not exist; class=Config (7); code=NotFound (-3)",
    });
    await run;
    expect(bridge.callsOf('log_append')).toEqual([]);
    expect(jobs.stateOf(repo.id).lastFetch).toMatchObject({ error: null, skipped: 'no remote to fetch from' });
    expect(attentionReasons(jobs.stateOf(repo.id))).toEqual([]);
  });

  it('does nothing for a repository whose push runs, and a start that fails ends as failed', async () => {
    const { bridge, started, emit } = jobBridge();
    const [repo] = makeRepos(1);
    const push = jobs.push(repo, { branch: 'main', remote: 'origin', remoteBranch: 'main', setUpstream: false });
    await settle();
    await jobs.refresh([repo]);
    expect(started).toEqual([]);
    emit('push-1', { kind: 'synced', message: 'Pushed main', commands: [] });
    await push;
    expect(jobs.stateOf(repo.id).lastSync).toMatchObject({ message: 'Pushed main', error: null });

    installFakeBridge({ start_fetch_job: () => Promise.reject('a job is already running for /r'), repo_status: status });
    await jobs.refresh([repo]);
    expect(jobs.stateOf(repo.id).lastFetch.error).toBe('a job is already running for /r');
    expect(jobs.stateOf(repo.id).fetching).toBe(false);
  });

  it('ignores an agent job for a repository not in the library', async () => {
    const { bridge } = jobBridge();
    makeRepos(1);
    await jobs.adoptAgentJobs();
    bridge.emit('agent-job', { job_id: 'a1', repo_id: 'nobody', kind: 'push' });
    await settle();
    expect(bridge.callsOf('adopt_agent_job')).toEqual([]);
    expect(jobs.running.value).toEqual([]);
  });

  it('runPool answers at once for no items', async () => {
    let calls = 0;
    await runPool([], 4, () => calls++);
    expect(calls).toBe(0);
  });
});

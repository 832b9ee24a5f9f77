import { describe, expect, it } from 'vitest';
import { useAddRepository } from '@/library/useAddRepository.js';
import { installFakeBridge } from '../support/fakeBridge.js';

describe('clone destination suggestions', () => {
  it('keeps only the answer to the latest request, and stops once "Into" is edited', async () => {
    const pending = [];
    installFakeBridge({ clone_destination: (args) => new Promise((resolve) => pending.push(() => resolve(`/src/${args.url}`))) });
    const { fields, prepare, suggestDestination } = useAddRepository();
    prepare('p1|');
    fields.url = 'ser';
    const early = suggestDestination();
    fields.url = 'server';
    const late = suggestDestination();
    pending[1]();
    await late;
    pending[0]();
    await early;
    expect(fields.dest).toBe('/src/server');

    fields.destEdited = true;
    fields.url = 'other';
    await suggestDestination();
    expect(pending).toHaveLength(2);
    expect(fields.dest).toBe('/src/server');
  });
});

describe('cloning', () => {
  const settle = async () => {
    for (let i = 0; i < 10; i++) await new Promise((resolve) => setTimeout(resolve, 0));
  };

  it("clones with the place's key, asks in the dialog, then adds, records and opens the repository", async () => {
    const library = {
      profiles: [{ id: 'p1', name: 'Work', color: '#89b4fa', ssh_key_path: '/keys/work', use_agent: false }],
      projects: [{ id: 'j1', profile_id: 'p1', name: 'Api', use_agent: true }],
      repos: [],
      git: {},
    };
    const bridge = installFakeBridge({
      start_clone_job: () => 'clone-1',
      answer_job_question: null,
      add_repository: (args) => ({
        ...library,
        repos: [{ id: 'r9', profile_id: args.profileId, project_id: args.projectId, name: 'server', path: args.path }],
      }),
      log_append: (args) => ({ id: 1, time: 0, kind: args.kind, text: args.text, commands: args.commands }),
    });
    const { fields, clone, prepare, startClone, answerClone, whenCloned } = useAddRepository();
    const { useLibrary } = await import('@/stores/useLibrary.js');
    const { toLibrary } = await import('@/backend/forms/library.js');
    useLibrary().library.value = toLibrary(library);
    prepare('p1|j1');
    fields.url = '  git@git.example.com:team/server.git ';
    fields.dest = '/src/server ';
    let closed = false;
    whenCloned(() => (closed = true));
    const opened = [];
    await startClone((repo) => opened.push(repo.id));
    expect(bridge.callsOf('start_clone_job')[0].args).toEqual({
      url: 'git@git.example.com:team/server.git',
      dest: '/src/server',
      submodules: true,
      sshKeyPath: null,
      useAgent: true,
    });
    const emit = (event) => bridge.emit('job-event', { job_id: 'clone-1', event });
    emit({ kind: 'question', question: { kind: 'passphrase', key_path: '/keys/work' } });
    expect(clone.value.question).toEqual({ kind: 'passphrase', keyPath: '/keys/work' });
    await answerClone({ kind: 'passphrase', passphrase: 'pw' });
    expect(bridge.callsOf('answer_job_question')[0].args).toEqual({ jobId: 'clone-1', answer: { kind: 'passphrase', passphrase: 'pw' } });
    emit({ kind: 'progress', message: 'Receiving objects 10%' });
    expect(clone.value).toEqual({ jobId: 'clone-1', progress: 'Receiving objects 10%', question: null });

    emit({ kind: 'cloned', path: '/src/server', message: 'Cloned server', commands: ['git clone x /src/server'] });
    await settle();
    expect(clone.value).toBe(null);
    expect(bridge.callsOf('add_repository')[0].args).toEqual({ profileId: 'p1', projectId: 'j1', path: '/src/server' });
    expect(bridge.callsOf('log_append')[0].args).toEqual({
      repoId: 'r9',
      kind: 'success',
      text: 'Cloned server',
      commands: ['git clone x /src/server'],
    });
    expect([closed, opened]).toEqual([true, ['r9']]);
    expect(bridge.subscriptions).toEqual([]);
  });

  it('shows the error of a clone that failed or could not start', async () => {
    const bridge = installFakeBridge({ start_clone_job: () => 'clone-2' });
    const { fields, clone, startClone } = useAddRepository();
    await startClone(() => {});
    bridge.emit('job-event', { job_id: 'clone-2', event: { kind: 'failed', error: 'destination exists' } });
    expect([clone.value, fields.error]).toEqual([null, 'destination exists']);
    installFakeBridge({ start_clone_job: () => Promise.reject('url must not be empty') });
    await startClone(() => {});
    expect([clone.value, fields.error]).toEqual([null, 'url must not be empty']);
  });
});

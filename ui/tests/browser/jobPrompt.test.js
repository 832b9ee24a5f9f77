// The job question prompt, mounted alone from the page's sources: the texts of each question and
// the answers its buttons give, the changed-key guard in both confirmation states.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { findChromium, launchChromium } from './support/browser.js';
import { startDevServer } from './support/devServer.js';
import { hostProgram, startHost } from './support/hostProcess.js';

const program = hostProgram();
const chromiumPath = findChromium();
const skip = !program ? 'morvik-test-host is not built: browser tests skipped' : !chromiumPath ? 'no chromium on PATH' : false;
const screenshots = process.env.MORVIK_SCREENSHOTS ?? join(tmpdir(), 'morvik-ui-screenshots');

const changed = (state) => ({
  kind: 'host_key',
  situation: 'changed',
  host: 'git.example.com',
  keyType: 'ssh-ed25519',
  fingerprint: 'SHA256:newnewnew',
  confirmation: { state, source: 'https://keys.example.org/list' },
  old: { kind: 'ssh-rsa', fingerprint: 'SHA256:oldoldold', trustedAt: null, how: { by: 'you' } },
  wasReplaced: true,
});

describe('job prompt', { skip }, () => {
  let host;
  let dev;
  let browser;
  let page;

  before(async () => {
    host = await startHost(program);
    dev = await startDevServer(host);
    browser = await launchChromium(chromiumPath);
    page = await (await browser.newContext({ viewport: { width: 900, height: 700 } })).newPage();
    await page.goto(dev.url);
    mkdirSync(screenshots, { recursive: true });
  });

  after(async () => {
    await browser?.close();
    await dev?.close();
    await host?.stop();
  });

  const mount = (props) =>
    page.evaluate(
      async (given) => (await import('/tests/browser/support/mountComponent.js')).mount('/src/components/JobPrompt.vue', given, ['answer']),
      props,
    );
  const emitted = () => page.evaluate(() => window.__EMITTED__);

  test('a passphrase is sent with Enter and the field empties', async () => {
    await mount({ question: { kind: 'passphrase', keyPath: '/keys/<team>' }, repoName: 'api' });
    await page.getByText('api: passphrase for /keys/<team>').waitFor();
    await page.getByPlaceholder('Passphrase').fill('secret');
    await page.keyboard.press('Enter');
    assert.deepEqual(await emitted(), [['answer', { kind: 'passphrase', passphrase: 'secret' }]]);
    assert.equal(await page.getByPlaceholder('Passphrase').inputValue(), '');
  });

  test('a passphrase asked again says the last one was wrong, and which attempt this is', async () => {
    await mount({ question: { kind: 'passphrase', keyPath: '/keys/team', attempt: 2, attempts: 3 }, repoName: 'api' });
    await page.getByRole('alert').filter({ hasText: 'api: Wrong passphrase for /keys/team; try again (2 of 3).' }).waitFor();
  });

  test('each question takes the focus: the passphrase field, the Trust button, the field to type the host in', async () => {
    const activeElement = () =>
      page.evaluate(() => {
        const el = document.activeElement;
        return el.getAttribute('aria-label') ?? el.labels?.[0]?.textContent.trim() ?? el.textContent.trim();
      });
    const cases = [
      { question: { kind: 'passphrase', keyPath: '/keys/team' }, want: 'Passphrase' },
      {
        question: { kind: 'host_key', situation: 'new_host', host: 'git.example.com', keyType: 'ssh-ed25519', fingerprint: 'SHA256:abc', confirmation: { state: 'no_list' } },
        want: 'Trust',
      },
      { question: changed('not_listed'), want: 'Type git.example.com to replace the key' },
    ];
    for (const c of cases) {
      await mount({ question: c.question });
      await page.waitForFunction(() => document.activeElement && document.activeElement !== document.body);
      assert.equal(await activeElement(), c.want);
    }
  });

  test('a new key type names the trusted types; the buttons trust or refuse', async () => {
    await mount({
      question: {
        kind: 'host_key',
        situation: 'new_type',
        host: 'git.example.com',
        keyType: 'ecdsa-sha2-nistp256',
        fingerprint: 'SHA256:abc',
        confirmation: { state: 'no_list' },
        trusted: [{ kind: 'ssh-ed25519' }, { kind: 'ssh-rsa' }],
      },
    });
    await page.getByText('git.example.com shows a ECDSA 256 key; Morvik trusts its Ed25519, RSA. Trust this one too?').waitFor();
    await page.getByText('Not confirmed: Morvik knows no published list for this host.').waitFor();
    await page.getByRole('button', { name: "Don't trust" }).click();
    await page.getByRole('button', { name: 'Trust', exact: true }).click();
    assert.deepEqual(await emitted(), [
      ['answer', { kind: 'trust_host', trust: false }],
      ['answer', { kind: 'trust_host', trust: true }],
    ]);
  });

  test('a changed key: replacing waits for the host typed exactly unless the key is confirmed', async () => {
    await mount({ question: changed('not_listed'), repoName: 'api' });
    const dialog = page.getByRole('dialog', { name: "git.example.com's host key changed" });
    await dialog.getByText('RSA · trusted by you').waitFor();
    await dialog.getByText('This is a key git.example.com had before and you replaced.').waitFor();
    await dialog.getByText("keys.example.org's published list does not have this key.").waitFor();
    const replace = dialog.getByRole('button', { name: 'Replace the key' });
    const field = dialog.getByLabel('Type git.example.com to replace the key');
    for (const theme of ['dark', 'light']) {
      await page.evaluate((value) => document.documentElement.setAttribute('data-theme', value), theme);
      await page.screenshot({ path: join(screenshots, `prompt-changed-${theme}-900.png`) });
    }
    assert.equal(await replace.isDisabled(), true);
    await field.fill('git.example.co');
    assert.equal(await replace.isDisabled(), true);
    await field.fill('  git.example.com ');
    await field.press('Enter');
    assert.deepEqual(await emitted(), [['answer', { kind: 'trust_host', trust: true }]]);
    assert.equal(await field.inputValue(), '');

    await mount({ question: changed('confirmed') });
    await page.getByText('keys.example.org confirms this key.').waitFor();
    assert.equal(await page.getByRole('textbox').count(), 0);
    await page.getByRole('button', { name: 'Replace the key' }).click();
    await page.keyboard.press('Escape');
    assert.deepEqual(await emitted(), [
      ['answer', { kind: 'trust_host', trust: true }],
      ['answer', { kind: 'trust_host', trust: false }],
    ]);
  });
});

import { test } from 'node:test';
import assert from 'node:assert/strict';

import { create_banner } from '../../web/updater/banner.js';

// Just enough of an element for the banner: the properties it sets and click listeners.
class FakeElement {
  constructor() {
    this.hidden = false;
    this.disabled = false;
    this.textContent = '';
    this.attributes = new Map();
    this.listeners = [];
  }
  set value(v) {
    this.attributes.set('value', String(v));
  }
  get value() {
    return this.attributes.get('value');
  }
  removeAttribute(name) {
    this.attributes.delete(name);
  }
  addEventListener(type, listener) {
    if (type === 'click') this.listeners.push(listener);
  }
  click() {
    if (!this.disabled) this.listeners.forEach((listener) => listener());
  }
}

// The shell's page API: records invocations, answers from `answers`, and lets the test push.
function fake_shell(answers = {}) {
  const shell = {
    calls: [],
    push: null,
    invoke(command, args) {
      shell.calls.push({ command, args });
      const answer = answers[command];
      return typeof answer === 'function' ? answer() : Promise.resolve(answer ?? null);
    },
    channel(callback) {
      shell.push = callback;
      return { toJSON: () => '__CHANNEL__:1' };
    },
  };
  return shell;
}

function make_elements() {
  const elements = {};
  for (const name of ['main', 'title', 'detail', 'install', 'later', 'progress']) elements[name] = new FakeElement();
  elements.main.hidden = true;
  elements.detail.hidden = true;
  elements.progress.hidden = true;
  return elements;
}

const status = (phase, extra = {}) => ({ version: '0.2.0', phase, progress: null, message: '', ...extra });
const settle = () => new Promise((resolve) => setImmediate(resolve));

async function started(answers) {
  const elements = make_elements();
  const shell = fake_shell({ update_ready: status('available'), ...answers });
  await create_banner(elements, shell).start();
  return { elements, shell };
}

test('registers its channel with update_ready and stays hidden before any update', async () => {
  const elements = make_elements();
  const shell = fake_shell({ update_ready: { version: '', phase: '', progress: null, message: '' } });
  await create_banner(elements, shell).start();
  assert.equal(shell.calls[0].command, 'update_ready');
  assert.equal(JSON.stringify(shell.calls[0].args), '{"channel":"__CHANNEL__:1"}');
  assert.equal(elements.main.hidden, true);
});

test('an available update shows its title, no detail, enabled buttons and no progress line', async () => {
  const { elements } = await started();
  assert.equal(elements.main.hidden, false);
  assert.equal(elements.title.textContent, 'quillmarket 0.2.0 is ready');
  assert.equal(elements.detail.hidden, true);
  assert.equal(elements.install.disabled, false);
  assert.equal(elements.later.disabled, false);
  assert.equal(elements.install.textContent, 'Update & restart ↗');
  assert.equal(elements.progress.hidden, true);
});

test('renders each phase the shell pushes', async () => {
  const { elements, shell } = await started();
  const cases = [
    [status('downloading'), 'Downloading update…', 'Updating…', true, undefined],
    [status('downloading', { progress: 42 }), 'Downloading update · 42%', 'Updating…', true, '42'],
    [status('waiting', { message: 'Finish your wallet request to restart.' }), 'Your update is ready', 'Updating…', true],
    [status('installing'), 'Installing update…', 'Updating…', true],
    [status('error', { message: 'Could not install. Check app permissions and retry.' }), 'quillmarket 0.2.0 is ready', 'Retry update ↗', false],
  ];
  for (const [pushed, title, label, disabled, value] of cases) {
    shell.push(pushed);
    assert.equal(elements.title.textContent, title);
    assert.equal(elements.install.textContent, label);
    assert.equal(elements.install.disabled, disabled);
    assert.equal(elements.later.disabled, disabled);
    assert.equal(elements.detail.textContent, pushed.message);
    assert.equal(elements.detail.hidden, pushed.message === '');
    assert.equal(elements.progress.hidden, pushed.phase !== 'downloading');
    if (pushed.phase === 'downloading') assert.equal(elements.progress.value, value);
  }
});

test('a double click installs once and the buttons stay disabled until the first push', async () => {
  const { elements, shell } = await started({ update_install: () => new Promise(() => {}) });
  elements.install.click();
  elements.install.click();
  assert.equal(shell.calls.filter((call) => call.command === 'update_install').length, 1);
  assert.equal(elements.install.disabled, true);
  assert.equal(elements.later.disabled, true);
  // A status that is not busy does not re-enable them while the latch holds.
  shell.push(status('available'));
  assert.equal(elements.install.disabled, true);
  shell.push(status('error', { message: 'x' }));
  assert.equal(elements.install.disabled, false);
});

test('a rejected install or dismiss shows the start failure over the last status', async () => {
  for (const [button, command] of [['install', 'update_install'], ['later', 'update_dismiss']]) {
    const { elements } = await started({ [command]: () => Promise.reject({ code: -32602, message: 'No.' }) });
    elements[button].click();
    await settle();
    assert.equal(elements.detail.textContent, 'Could not start the update. Please retry.');
    assert.equal(elements.install.textContent, 'Retry update ↗');
    assert.equal(elements.install.disabled, false);
    assert.equal(elements.title.textContent, 'quillmarket 0.2.0 is ready');
  }
});

test('a rejected update_ready keeps the page hidden', async () => {
  const elements = make_elements();
  elements.main.hidden = false;
  const shell = fake_shell({ update_ready: () => Promise.reject({ code: -32602, message: 'No.' }) });
  await create_banner(elements, shell).start();
  assert.equal(elements.main.hidden, true);
});

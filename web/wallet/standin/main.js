// Stand-in for the wallet page in test builds. It registers its channel and answers each request
// as the request's first parameter says under `standin`:
//   { do: [[command, args], ...], result: value } runs the commands in order, then answers value;
//   { failure: {code, message} } answers that failure;
//   { report: true } answers { message, done } (the wallet message and the commands' outcomes);
//   { clicks: true } answers how many clicks this page has had;
//   { finish: false } leaves the id in flight;
//   { held: true } answers the methods of the requests it holds, oldest first;
//   { probe: true } answers what this page can learn about its own origin (see probe below);
//   { hold: url } is held, after its commands, like a request without a plan, and the page POSTs
//     { held: id } to url, and { cancelled: id } once a cancel message voids it;
//   { reload: url } answers, then loads this page again, which POSTs { silent: true } to url and
//     never registers its channel.
// A request without a plan is held until a cancel message arrives.
import { table } from '../../assets.json';

const shell = window.__QUILL_SHELL__;
const held = new Map();
const silent = new URLSearchParams(location.search).get('silent');

// Tells a test server, which needs no answer that this page could read.
const tell = (url, body) =>
  fetch(url, { method: 'POST', mode: 'no-cors', body: JSON.stringify(body) }).catch(() => {});

const call = (command, args) =>
  shell.invoke(command, args).then(
    (value) => ({ value }),
    (error) => ({ error }),
  );

// Counted for tests that check which page a click reached.
let clicks = 0;
window.addEventListener('click', () => (clicks += 1), true);

function draw_panel() {
  const panel = document.createElement('div');
  panel.id = 'standin-panel';
  Object.assign(panel.style, {
    position: 'fixed',
    left: '50%',
    top: '50%',
    width: '400px',
    height: '300px',
    marginLeft: '-200px',
    marginTop: '-150px',
    background: 'rgb(204, 0, 255)',
  });
  document.body.append(panel);
}

const ASSETS = table.map((asset) => asset.path);

// Fetches every asset from this page's own origin and adds an inline script; reports how each
// fetch ended, whether the inline script ran and the policy violations seen.
async function probe() {
  const violations = [];
  // Violation events are queued tasks of one source, so they come in order: once the event of a
  // last fetch, of a path that no asset has, arrives, every earlier one has too.
  const marker = new URL('/violation-marker', location.href).href;
  let marker_seen;
  const marker_arrived = new Promise((resolve) => (marker_seen = resolve));
  document.addEventListener('securitypolicyviolation', (event) => {
    if (event.blockedURI === marker) return marker_seen();
    violations.push({
      directive: event.violatedDirective,
      blocked: event.blockedURI,
      policy: event.originalPolicy,
    });
  });
  window.__standinInlineRan = false;
  const inline = document.createElement('script');
  inline.textContent = 'window.__standinInlineRan = true;';
  document.head.append(inline);
  const assets = {};
  for (const path of ASSETS) {
    assets[path] = await fetch(path).then(
      (response) => ({ status: response.status }),
      (error) => ({ error: String(error) }),
    );
  }
  await fetch(marker).catch(() => {});
  await marker_arrived;
  return { origin: location.href, inlineRan: window.__standinInlineRan, violations, assets };
}

async function answer(message, plan, done) {
  let reply;
  if (plan.failure !== undefined) reply = { failure: plan.failure };
  else if (plan.report) reply = { result: { message, done } };
  else if (plan.held) reply = { result: [...held.values()].map((m) => m.method) };
  else if (plan.probe) reply = { result: await probe() };
  else if (plan.clicks) reply = { result: clicks };
  else reply = { result: plan.result };
  await call('wallet_result', { id: message.id, epoch: message.epoch, ...reply });
  if (plan.finish !== false) await call('wallet_finished', { id: message.id });
  if (plan.reload !== undefined) {
    location.replace('/wallet.html?silent=' + encodeURIComponent(plan.reload));
  }
}

async function cancel_held() {
  const stale = [...held.values()];
  held.clear();
  for (const message of stale) {
    const announce = message.params?.[0]?.standin?.hold;
    if (announce !== undefined) tell(announce, { cancelled: message.id });
    await call('wallet_result', {
      id: message.id,
      epoch: message.epoch,
      failure: { code: 4001, message: 'Wallet request cancelled.' },
    });
    await call('wallet_finished', { id: message.id });
  }
}

async function handle(message) {
  if (message.method === 'cancel') return cancel_held();
  const plan = message.params?.[0]?.standin;
  if (plan === undefined) {
    held.set(message.id, message);
    return;
  }
  const done = [];
  for (const [command, args] of plan.do ?? []) done.push(await call(command, args));
  if (plan.hold !== undefined) {
    held.set(message.id, message);
    tell(plan.hold, { held: message.id });
    return;
  }
  await answer(message, plan, done);
}

draw_panel();
if (silent === null) {
  shell.invoke('wallet_ready', { channel: shell.channel((message) => handle(message)) });
} else {
  tell(silent, { silent: true });
}

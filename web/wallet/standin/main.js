// Stand-in for the wallet page in test builds. It registers its channel and answers each request
// as the request's first parameter says under `standin`:
//   { do: [[command, args], ...], result: value } runs the commands in order, then answers value;
//   { failure: {code, message} } answers that failure;
//   { report: true } answers { message, done } (the wallet message and the commands' outcomes);
//   { finish: false } leaves the id in flight.
// A request without a plan is held until a cancel message arrives.
const shell = window.__QUILL_SHELL__;
const held = new Map();

const call = (command, args) =>
  shell.invoke(command, args).then(
    (value) => ({ value }),
    (error) => ({ error }),
  );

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

async function answer(message, plan, done) {
  let reply;
  if (plan.failure !== undefined) reply = { failure: plan.failure };
  else if (plan.report) reply = { result: { message, done } };
  else reply = { result: plan.result };
  await call('wallet_result', { id: message.id, epoch: message.epoch, ...reply });
  if (plan.finish !== false) await call('wallet_finished', { id: message.id });
}

async function cancel_held() {
  const stale = [...held.values()];
  held.clear();
  for (const message of stale) {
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
  await answer(message, plan, done);
}

draw_panel();
shell.invoke('wallet_ready', { channel: shell.channel((message) => handle(message)) });

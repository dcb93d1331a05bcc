// Rendering and button logic of the update banner, given its elements and the shell's page API.

const BUSY_PHASES = new Set(['downloading', 'waiting', 'installing']);
const START_FAILURE = 'Could not start the update. Please retry.';

export function banner_title(status) {
  switch (status.phase) {
    case 'downloading':
      return status.progress === null ? 'Downloading update…' : `Downloading update · ${status.progress}%`;
    case 'waiting':
      return 'Your update is ready';
    case 'installing':
      return 'Installing update…';
    default:
      return `quillmarket ${status.version} is ready`;
  }
}

function install_label(status, busy) {
  if (status.phase === 'error') return 'Retry update ↗';
  return busy ? 'Updating…' : 'Update & restart ↗';
}

// `elements`: main, title, detail, install, later, progress. `shell`: invoke(command, args) and
// channel(callback).
export function create_banner(elements, shell) {
  let last_status = null;
  let latch = false;

  function render_status(status) {
    last_status = status;
    if (status.phase === 'error') latch = false;
    const busy = BUSY_PHASES.has(status.phase);
    elements.main.hidden = status.version === '';
    elements.title.textContent = banner_title(status);
    elements.detail.textContent = status.message;
    elements.detail.hidden = status.message === '';
    elements.install.disabled = busy || latch;
    elements.later.disabled = busy || latch;
    elements.install.textContent = install_label(status, busy);
    elements.progress.hidden = status.phase !== 'downloading';
    if (status.progress === null) elements.progress.removeAttribute('value');
    else elements.progress.value = status.progress;
  }

  function show_start_failure() {
    if (last_status === null) return;
    render_status({ ...last_status, phase: 'error', message: START_FAILURE });
  }

  function on_install() {
    if (latch || elements.install.disabled) return;
    latch = true;
    elements.install.disabled = true;
    elements.later.disabled = true;
    shell.invoke('update_install').catch(show_start_failure);
  }

  function on_later() {
    shell.invoke('update_dismiss').catch(show_start_failure);
  }

  function start() {
    const channel = shell.channel(render_status);
    return shell.invoke('update_ready', { channel }).then(render_status, () => {
      elements.main.hidden = true;
    });
  }

  elements.install.addEventListener('click', on_install);
  elements.later.addEventListener('click', on_later);
  return { start, render_status };
}

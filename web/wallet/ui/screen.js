// The screen operations every wallet screen is built with. Each screen replaces the content area.

import { is_page_error } from '../base/errors.js';

export const UNAVAILABLE_MESSAGE = 'The system wallet is unavailable. Unlock your credential store and try again.';

const FIRST_FOCUS = 'textarea, input, button';
// An action that runs longer than this says that it is under way.
export const BUSY_DELAY_MS = 150;
export const BUSY_TEXT = 'Working on it…';

// Names every approving button of the screen, which all wait together.
export function waiting_text(labels) {
  const named = labels.map((label) => `“${label}”`).join(' and ');
  return `${named} ${labels.length === 1 ? 'is' : 'are'} available once you stop typing or clicking for a moment.`;
}
const APPROVING = '[data-approves]';

// profile is the profile slot (profile/slot.js), closed by every new screen;
// window_calls orders the protection and visibility commands.
// gate is the approval gate (approval_gate.js) that approving buttons go through.
export function create_screen_kit({ document, profile, window_calls, gate }) {
  const title = document.getElementById('title');
  const content = document.getElementById('content');
  const dialog = document.querySelector('.hud-wallet');
  // Counts ended dialogs, so an action that fails after its dialog ended leaves a newer one alone.
  let dialogs_ended = 0;
  // The approving buttons of the screen shown, their labels and the line that says why they wait.
  let approving = null;

  function make_text_element(tag, text) {
    const element = document.createElement(tag);
    if (text !== undefined) element.textContent = text;
    return element;
  }

  function show_screen(heading, subtitle) {
    profile.close();
    window_calls.set_protection(false).catch(() => {});
    document.body.classList.remove('is-cleared');
    title.textContent = heading;
    approving = null;
    const section = document.createElement('section');
    content.replaceChildren(make_text_element('p', subtitle), section);
    // A new screen is read from its top, whatever control takes the focus.
    dialog.scrollTop = 0;
    // The caller fills the section first. A screen that can approve something starts on its content
    // area, so that no key typed before it appeared presses one of its buttons.
    queueMicrotask(() => {
      const first = content.querySelector(APPROVING) === null ? content.querySelector(FIRST_FOCUS) : content;
      first?.focus({ preventScroll: true });
    });
    return section;
  }

  // The cleared page draws nothing at all, and the shell hides the view only once it does: the
  // next dialog comes up on an empty frame, never on this one's last.
  function clear_dialog() {
    dialogs_ended += 1;
    content.replaceChildren();
    title.textContent = '';
    document.body.classList.add('is-cleared');
  }

  function show_error(error) {
    document.getElementById('error')?.remove();
    const line = make_text_element('p', is_page_error(error) ? error.message : UNAVAILABLE_MESSAGE);
    line.id = 'error';
    line.setAttribute('role', 'alert');
    content.append(line);
  }

  // A line that says what the dialog is doing while it works; the caller removes it.
  function show_busy(text) {
    const line = make_text_element('p', text);
    line.className = 'busy';
    line.setAttribute('role', 'status');
    content.append(line);
    return line;
  }

  // The first frame of a dialog that waits before its first screen: a title and what it waits for.
  function show_waiting(heading, text) {
    title.textContent = heading;
    content.replaceChildren();
    show_busy(text);
  }

  function make_button(parent, label, secondary = false) {
    const button = make_text_element('button', label);
    button.type = 'button';
    button.className = secondary ? 'hud-wallet-plate secondary' : 'hud-wallet-plate';
    parent.append(button);
    return button;
  }

  // `busy`: the line shown while the action runs past BUSY_DELAY_MS on the button's own screen.
  function add_button(parent, label, action, secondary = false, busy = BUSY_TEXT) {
    const button = make_button(parent, label, secondary);
    const dialog = dialogs_ended;
    button.addEventListener('click', async (event) => {
      button.disabled = true;
      let line = null;
      const timer = setTimeout(() => {
        if (button.isConnected) line = show_busy(busy);
      }, BUSY_DELAY_MS);
      try {
        await action(event);
      } catch (error) {
        if (dialog === dialogs_ended) show_error(error);
      } finally {
        clearTimeout(timer);
        line?.remove();
        button.disabled = false;
      }
    });
    return button;
  }

  // A button that approves, signs, sends, connects or creates: it acts only on a press that the
  // gate lets through, begun once the screen has been on view for a moment with no input. One line
  // under the first one's row says why the screen's approving buttons wait while they do.
  function add_approving_button(parent, label, action, secondary = false, busy = BUSY_TEXT) {
    const approve = (event) => (gate.counts(event) ? action() : undefined);
    const button = add_button(parent, label, approve, secondary, busy);
    button.dataset.approves = '';
    if (approving === null) {
      approving = { buttons: [], labels: [], waiting: make_text_element('p') };
      approving.waiting.className = 'waiting';
      parent.after(approving.waiting);
    }
    approving.buttons.push(button);
    approving.labels.push(label);
    approving.waiting.textContent = waiting_text(approving.labels);
    gate.arm(approving.buttons, approving.waiting);
    return button;
  }

  // A review's answer buttons, in one row of their own below the section: the section scrolls and
  // the row stays in view.
  function add_answer_row() {
    const row = make_text_element('div');
    row.className = 'answers';
    content.append(row);
    return row;
  }

  // One block per {label, value} row of a review, in order.
  function append_field_rows(section, rows) {
    for (const { label, value } of rows) {
      const row = make_text_element('div');
      row.className = 'field';
      row.append(make_text_element('label', label), make_text_element('pre', value));
      section.append(row);
    }
  }

  function text_box(class_name, text) {
    const box = make_text_element('pre', text);
    box.className = class_name;
    return box;
  }

  return {
    make_text_element,
    show_screen,
    show_waiting,
    make_button,
    add_button,
    add_approving_button,
    add_answer_row,
    show_error,
    clear_dialog,
    append_field_rows,
    address_box: (text) => text_box('address', text),
    text_box,
    content,
  };
}

// The scrim and the header's × button end the open dialog.
// state: the dialog runner's (modal.js).
export function install_close_buttons(document, state) {
  for (const id of ['scrim', 'close']) {
    document.getElementById(id).addEventListener('click', () => state.cancel_modal?.());
  }
}

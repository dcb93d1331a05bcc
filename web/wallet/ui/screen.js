// The screen operations every wallet screen is built with. Each screen replaces the content area.

import { is_page_error } from '../base/errors.js';
import { keep_dialog_in_place } from './dialog_anchor.js';
import { set_detail_text } from './detail_lines.js';
import { create_field_errors } from './form_errors.js';

export const UNAVAILABLE_MESSAGE = 'The system wallet is unavailable. Unlock your credential store and try again.';

const FIRST_FOCUS = 'textarea, input, button';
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
  const anchor = keep_dialog_in_place(dialog);
  const field_errors = create_field_errors(document);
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
    field_errors.forget();
    content.replaceChildren(make_text_element('p', subtitle), section);
    anchor.recentre();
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
    field_errors.forget();
    content.replaceChildren();
    title.textContent = '';
    document.body.classList.add('is-cleared');
    anchor.recentre();
  }

  // Under the field the error is about (about_field), else at the foot of the screen.
  function show_error(error) {
    clear_errors();
    const message = is_page_error(error) ? error.message : UNAVAILABLE_MESSAGE;
    if (field_errors.show(error, message)) return;
    const line = make_text_element('p', message);
    line.id = 'error';
    line.setAttribute('role', 'alert');
    content.append(line);
  }

  function clear_errors() {
    document.getElementById('error')?.remove();
    field_errors.clear_all();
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
    field_errors.forget();
    content.replaceChildren();
    anchor.recentre();
    show_busy(text);
  }

  function make_button(parent, label, secondary = false) {
    const button = make_text_element('button', label);
    button.type = 'button';
    button.className = secondary ? 'hud-wallet-plate secondary' : 'hud-wallet-plate';
    parent.append(button);
    return button;
  }

  // `busy`: the status line shown, from the frame of the press on, while the action runs; the
  // button shows that it works, and a press meanwhile does nothing. A new attempt takes the
  // errors of the last one away.
  function add_button(parent, label, action, secondary = false, busy = BUSY_TEXT) {
    const button = make_button(parent, label, secondary);
    const dialog = dialogs_ended;
    let running = false;
    button.addEventListener('click', async (event) => {
      if (running) return;
      running = true;
      clear_errors();
      button.disabled = true;
      button.setAttribute('aria-busy', 'true');
      const line = show_busy(busy);
      try {
        await action(event);
      } catch (error) {
        if (dialog === dialogs_ended) show_error(error);
      } finally {
        line.remove();
        button.removeAttribute('aria-busy');
        button.disabled = false;
        running = false;
      }
    });
    return button;
  }

  // Return in a form's last field does what the form's primary button does.
  function submit_on_return(field, button) {
    field.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' || event.isComposing) return;
      event.preventDefault();
      button.click();
    });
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

  // One block per {label, value} row of a review, in order, in a list of its own that scrolls by
  // whole rows where the screen has no room for all of them.
  function append_field_rows(section, rows) {
    const list = make_text_element('div');
    list.className = 'fields';
    for (const { label, value } of rows) {
      const row = make_text_element('div');
      row.className = 'field';
      row.append(make_text_element('label', label), make_text_element('pre', value));
      list.append(row);
    }
    if (list.hasChildNodes()) section.append(list);
  }

  function text_box(class_name, text) {
    const box = make_text_element('pre', text);
    box.className = class_name;
    return box;
  }

  function detail_box(text) {
    const box = text_box('detail');
    set_detail_text(box, text);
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
    submit_on_return,
    add_field: field_errors.add_field,
    show_error,
    clear_dialog,
    append_field_rows,
    address_box: (text) => text_box('address', text),
    text_box,
    detail_box,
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

// The approval dialog: shows a ReviewRequest {title, rows, detail} and settles on the user's answer.

import { APPROVAL_TIMEOUT_MS } from './modal.js';
import { set_detail_text } from './detail_lines.js';
import { more_below_note } from './detail_more.js';
import { page_counter, split_detail_pages } from './detail_pages.js';
import { cancelled_error } from '../base/errors.js';

// A long detail is shown one page at a time, with "Previous", the counter and "Next" below it.
export function show_paged_detail(kit, section, detail) {
  const pages = split_detail_pages(detail);
  const box = kit.detail_box(pages[0]);
  const more = more_below_note(kit, box);
  section.append(box, more.note);
  if (pages.length < 2) return;
  // Every page takes the room of a full one, so a short last page moves nothing below it.
  box.classList.add('is-paged');
  let index = 0;
  const pager = kit.make_text_element('div');
  pager.className = 'pager';
  const previous = kit.make_button(pager, 'Previous', true);
  const counter = kit.make_text_element('span', page_counter(0, pages.length));
  pager.append(counter);
  const next = kit.make_button(pager, 'Next', true);
  // Each end of the pager shows that it is the end; a button that the focus was on when it ended
  // hands the focus to the other one.
  const show_ends = () => {
    const focused = pager.ownerDocument.activeElement;
    previous.disabled = index === 0;
    next.disabled = index === pages.length - 1;
    if (focused === previous && previous.disabled) next.focus();
    if (focused === next && next.disabled) previous.focus();
  };
  const turn = (step) => {
    index = Math.min(Math.max(index + step, 0), pages.length - 1);
    set_detail_text(box, pages[index]);
    box.scrollTop = 0;
    more.update();
    counter.textContent = page_counter(index, pages.length);
    show_ends();
  };
  previous.addEventListener('click', () => turn(-1));
  next.addEventListener('click', () => turn(1));
  show_ends();
  section.append(pager);
}

// review_request(R, epoch) resolves when the user approves; rejects with the cancelled error
// otherwise, also when the context has left the request's epoch.
/** @param {ScreenDeps} deps */
export function create_review_request({ kit, run_modal, session, market_domain }) {
  /**
   * @param {ReviewRequest} record
   * @param {number} epoch
   */
  return function review_request(record, epoch) {
    return run_modal((resolve, reject) => {
      const section = kit.show_screen(record.title, `Requested by ${market_domain}`);
      kit.append_field_rows(section, record.rows);
      if (typeof record.detail === 'string' && record.detail !== '') show_paged_detail(kit, section, record.detail);
      const answers = kit.add_answer_row();
      kit.add_approving_button(answers, 'Approve', async () => {
        await session.check(epoch);
        resolve();
      });
      kit.add_button(answers, 'Reject', () => reject(cancelled_error()), true);
    }, APPROVAL_TIMEOUT_MS);
  };
}

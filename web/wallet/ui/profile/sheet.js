// The profile sheet: what the home dialog shows while the wallet is connected. It draws the model
// it is given and calls the model's actions; it fetches nothing itself.

import { is_page_error } from '../../base/errors.js';
import * as text from './text.js';

export const PROFILE_TABS = [
  { key: 'wallet', label: 'WALLET' },
  { key: 'portfolio', label: 'PORTFOLIO' },
  { key: 'account', label: 'ACCOUNT' },
];
const CHAIN_NAME = 'ROBINHOOD CHAIN';
const COPY_RESET_MS = 1600;
const ACTION_FAILED = 'That did not work. Try again.';

// Puts `children` into `parent` in order, keeping each child already drawn the same: each load
// step redraws only the sections it changed, and a section redrawn is one DOM write. A kept
// control keeps its listener, which calls the same model action as the new one would.
function redraw_changed(parent, children) {
  const drawn = [...parent.childNodes];
  children.forEach((child, index) => {
    const old = drawn[index];
    if (old === undefined) parent.append(child);
    else if (!old.isEqualNode(child)) old.replaceWith(child);
  });
  for (const old of drawn.slice(children.length)) old.remove();
}

// Mounts the sheet into container (the content area) and gives its handle.
export function mount_profile_view(container, first_model) {
  const document = container.ownerDocument;
  const dialog = document.querySelector('.hud-wallet');
  const title = document.getElementById('title');
  let model = first_model;
  let tab = PROFILE_TABS[0].key;
  let local_error = null;
  let copied = false;
  let copy_timer = null;
  // The control whose action runs keeps the focus through a redraw, though disabled meanwhile.
  let acting_key = null;

  const element = (tag, class_name, content) => {
    const made = document.createElement(tag);
    if (class_name) made.className = class_name;
    if (content !== undefined) made.textContent = content;
    return made;
  };

  function action_button(label, focus_key, action, class_name) {
    const button = element('button', class_name, label);
    button.type = 'button';
    button.dataset.focusKey = focus_key;
    button.addEventListener('click', async () => {
      if (document.activeElement === button) acting_key = focus_key;
      button.disabled = true;
      local_error = null;
      draw_error();
      try {
        await action();
      } catch (error) {
        local_error = is_page_error(error) ? error.message : ACTION_FAILED;
        draw_error();
      } finally {
        button.disabled = false;
        if (acting_key === focus_key) acting_key = null;
      }
    });
    return button;
  }

  const plate = (label, key, action, kind = '') =>
    action_button(label, key, action, `hud-wallet-plate ${kind}`.trim());
  const link = (label, key, action) => action_button(label, key, action, 'hud-me-link');
  const note = (content) => element('p', 'hud-me-note', content);
  // A line cut short to fit (an ellipsis) keeps its whole text at hand when pointed at.
  const cut_line = (tag, class_name, content) => {
    const line = element(tag, class_name, content);
    line.title = content;
    return line;
  };
  const caption = (content) => element('small', 'hud-me-caption', content);
  // An amount too long for its line breaks after a comma between digit groups, not inside one.
  const amount = (tag, class_name, content) => {
    const made = element(tag, class_name);
    content.split(',').forEach((group, index) => {
      if (index > 0) made.append(',', document.createElement('wbr'));
      made.append(group);
    });
    return made;
  };

  function heading(main, small) {
    const block = element('div', 'hud-me-heading');
    block.append(element('h3', '', main), element('small', '', small));
    return block;
  }

  function face(size) {
    const box = element('span', `hud-me-face is-${size}`);
    const fallback = () => {
      if (text.has(model.username)) return element('span', 'hud-me-initials', text.initials(model.username));
      const cat = element('img', 'cat-mark');
      cat.src = 'cat.svg';
      cat.alt = '';
      return cat;
    };
    if (text.has(model.avatarUrl)) {
      const picture = element('img');
      picture.alt = text.has(model.username) ? `@${model.username}` : 'Profile picture';
      picture.decoding = 'async';
      picture.addEventListener('error', () => picture.replaceWith(fallback()));
      picture.src = model.avatarUrl;
      box.append(picture);
    } else {
      box.append(fallback());
    }
    return box;
  }

  function who() {
    const block = element('div', 'hud-me-who');
    const lines = element('div', 'hud-me-who-lines');
    const named = text.has(model.username);
    lines.append(
      cut_line('strong', '', named ? `@${model.username}` : text.short_address(model.address)),
      element('small', '', named ? text.short_address(model.address) : 'NO USERNAME YET'),
      element('span', 'is-on', 'CONNECTED'),
    );
    block.append(lines, face('hero'));
    return block;
  }

  function hero(label, value, subline) {
    const block = element('div', 'hud-me-hero');
    const money = element('div', 'hud-me-money');
    money.append(caption(label), amount('strong', 'hud-me-figure', text.figure(value, model.status)));
    money.append(element('span', 'hud-me-sub', subline));
    block.append(money, who());
    return block;
  }

  function address_block() {
    const block = element('div', 'hud-me-addr');
    const code = element('code', '', model.address);
    code.tabIndex = -1;
    const copy = action_button(copied ? 'COPIED' : 'COPY', 'copy', async () => {
      await model.actions.copyAddress(model.address);
      copied = true;
      for (const button of sheet.querySelectorAll('[data-focus-key="copy"]')) button.textContent = 'COPIED';
      clearTimeout(copy_timer);
      copy_timer = setTimeout(() => {
        copied = false;
        for (const button of sheet.querySelectorAll('[data-focus-key="copy"]')) button.textContent = 'COPY';
      }, COPY_RESET_MS);
    }, 'hud-me-link');
    copy.setAttribute('aria-label', 'Copy address');
    block.append(caption('ADDRESS'), code, copy);
    return block;
  }

  function wallet_tab(panel) {
    const { cash = {}, portfolio = {}, actions } = model;
    panel.append(hero('CASH', cash.usd ?? cash.eth, text.cash_subline(model)));
    const stats = element('div', 'hud-me-stats');
    for (const [label, value] of [
      ['PORTFOLIO', portfolio.usd ?? portfolio.eth],
      ['HOLDINGS', text.has(portfolio.holdings) ? String(portfolio.holdings) : undefined],
    ]) {
      const stat = element('div', 'hud-me-stat');
      stat.append(caption(label), amount('strong', 'hud-me-figure', text.figure(value, model.status)));
      stats.append(stat);
    }
    panel.append(stats);
    if (text.has(portfolio.note)) panel.append(note(portfolio.note));
    const buttons = element('div', 'hud-me-actions');
    buttons.append(
      plate('FUND WALLET', 'fund', actions.fund),
      plate('TRANSFER', 'transfer', actions.transfer, 'secondary'),
    );
    panel.append(buttons);
    const fund = element('section', 'hud-me-fund');
    fund.setAttribute('aria-label', 'How to fund');
    const steps = element('ol', 'hud-me-steps');
    for (const step of model.fundSteps) steps.append(element('li', '', step));
    fund.append(
      heading('HOW TO FUND', `ETH ON ${CHAIN_NAME}`),
      steps,
      address_block(),
      note(`SEND ONLY ETH ON ${CHAIN_NAME}. ETH SENT ON ANOTHER NETWORK WILL NOT SHOW HERE.`),
    );
    panel.append(fund);
  }

  function portfolio_tab(panel) {
    const { portfolio = {}, actions } = model;
    panel.append(hero('PORTFOLIO', portfolio.usd ?? portfolio.eth, text.portfolio_subline(model)));
    const items = portfolio.items ?? [];
    if (items.length > 0) {
      const rows = element('ul', 'hud-me-rows');
      for (const item of items) {
        const row = element('li', 'hud-me-row');
        row.append(
          element('span', 'hud-me-row-art'),
          cut_line('strong', 'hud-me-row-name', item.name),
          element('span', 'hud-me-row-quantity', item.quantity),
          amount('span', 'hud-me-row-value', item.value),
        );
        rows.append(row);
      }
      panel.append(rows);
    } else {
      panel.append(note(text.holdings_note(model)));
    }
    panel.append(link('OPEN BAG →', 'bag', actions.openHoldings));
    if (text.has(portfolio.note)) panel.append(note(portfolio.note));
    if (portfolio.partial) {
      panel.append(note('THIS COVERS THE LOADED INVENTORY PAGE, NOT YOUR COMPLETE WALLET HISTORY.'));
    }
  }

  function account_tab(panel) {
    const { actions } = model;
    const identity = element('div', 'hud-me-identity');
    const named = element('div', 'hud-me-identity-lines');
    named.append(
      element('h3', '', text.has(model.username) ? `@${model.username}` : 'MAKE IT YOURS'),
      note(`LOCAL WALLET · CONNECTED · ${CHAIN_NAME}`),
    );
    identity.append(face('large'), named);
    const buttons = element('div', 'hud-me-actions is-stacked');
    buttons.append(
      plate('SHOW BACKUP', 'backup', actions.backup, 'secondary'),
      plate('LOCK WALLET', 'lock', actions.lock, 'secondary'),
      plate('REMOVE FROM THIS DEVICE', 'remove', actions.remove, 'secondary is-danger'),
    );
    panel.append(
      identity,
      address_block(),
      link('EDIT NAME AND PHOTO ON THE WEB →', 'edit', actions.editProfile),
      heading('WALLET', 'THIS DEVICE'),
      buttons,
      note('YOUR KEY LIVES IN THIS COMPUTER’S CREDENTIAL STORE. THE BACKUP IS THE ONLY WAY BACK.'),
    );
  }

  const TAB_CONTENT = { wallet: wallet_tab, portfolio: portfolio_tab, account: account_tab };

  function draw_error() {
    const line = text.error_line(model, local_error);
    error_box.hidden = line === null;
    if (line === null) {
      redraw_changed(error_box, []);
      return;
    }
    const parts = [element('span', '', line.message)];
    if (line.retry) parts.push(link('RETRY', 'retry', model.actions.refresh));
    redraw_changed(error_box, parts);
  }

  function draw_foot() {
    const parts = text.has(model.asOf) ? [element('span', '', `AS OF ${model.asOf}`)] : [];
    parts.push(link('REFRESH', 'refresh', model.actions.refresh), link('CLOSE', 'close', model.actions.close));
    redraw_changed(foot, parts);
  }

  function draw() {
    const active = document.activeElement;
    const focus_key = (sheet.contains(active) && active.dataset?.focusKey) || acting_key;
    for (const { key } of PROFILE_TABS) {
      const button = tab_buttons.get(key);
      const selected = key === tab;
      button.setAttribute('aria-selected', String(selected));
      button.tabIndex = selected ? 0 : -1;
      if (selected) button.setAttribute('aria-current', 'page');
      else button.removeAttribute('aria-current');
    }
    const next = element('div', 'hud-me-panel');
    next.setAttribute('role', 'tabpanel');
    next.id = `hud-me-panel-${tab}`;
    next.setAttribute('aria-labelledby', `hud-me-tab-${tab}`);
    TAB_CONTENT[tab](next);
    if (panel.id === next.id) {
      redraw_changed(panel, [...next.childNodes]);
    } else {
      panel.replaceWith(next);
      panel = next;
    }
    sheet.setAttribute('aria-busy', String(model.status === 'loading'));
    draw_foot();
    draw_error();
    // Put back where it was: the sheet keeps its scroll position however far down the control lies.
    if (focus_key) sheet.querySelector(`[data-focus-key="${focus_key}"]`)?.focus({ preventScroll: true });
  }

  function select(key) {
    if (key === tab) return;
    tab = key;
    local_error = null;
    draw();
  }

  function on_tab_key(event, index) {
    const count = PROFILE_TABS.length;
    const moves = { Home: 0, End: count - 1, ArrowRight: (index + 1) % count, ArrowLeft: (index + count - 1) % count };
    if (!(event.key in moves)) return;
    event.preventDefault();
    const { key } = PROFILE_TABS[moves[event.key]];
    select(key);
    tab_buttons.get(key).focus();
  }

  title.textContent = 'Profile';
  dialog.classList.add('is-profile');
  const sheet = element('div', 'hud-me');
  const tabs = element('div', 'hud-me-tabs');
  tabs.setAttribute('role', 'tablist');
  tabs.setAttribute('aria-label', 'Profile sections');
  const tab_buttons = new Map();
  PROFILE_TABS.forEach(({ key, label }, index) => {
    const button = element('button', 'hud-me-tab', label);
    button.type = 'button';
    button.id = `hud-me-tab-${key}`;
    button.setAttribute('role', 'tab');
    button.setAttribute('aria-controls', `hud-me-panel-${key}`);
    button.dataset.focusKey = `tab:${key}`;
    button.addEventListener('click', () => select(key));
    button.addEventListener('keydown', (event) => on_tab_key(event, index));
    tabs.append(button);
    tab_buttons.set(key, button);
  });
  let panel = element('div', 'hud-me-panel');
  const error_box = element('p', 'hud-me-error');
  error_box.setAttribute('role', 'alert');
  const foot = element('div', 'hud-me-foot');
  sheet.append(tabs, panel, error_box, foot);
  container.replaceChildren(sheet);
  draw();
  tab_buttons.get(tab).focus();

  return {
    element: sheet,
    get tab() {
      return tab;
    },
    // The model last given, which each refresh step copies.
    get model() {
      return model;
    },
    update(next_model) {
      model = next_model;
      local_error = null;
      draw();
    },
    select,
    destroy() {
      clearTimeout(copy_timer);
      dialog.classList.remove('is-profile');
      sheet.remove();
      if (title.textContent === 'Profile') title.textContent = '';
    },
  };
}

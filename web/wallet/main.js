// The local wallet page: the page's logic with its screens over the shell of the wallet web view.
import { create_wallet_page } from './page.js';
import { account_from_secret, parse_wallet_secret } from './vault.js';
import { create_wallet_ui, install_close_buttons, install_keyboard } from './ui/wallet_ui.js';

const shell = window.__QUILL_SHELL__;
const invoke = (command, args = {}) => shell.invoke(command, args);

// The profile sheet's portfolio and cash come with the market's web API; until then its refresh
// leaves the sheet as it was drawn.
const refresh_profile = async () => {};

const page = create_wallet_page({
  shell,
  rpc_url: __QUILL_CHAIN_RPC_URL__,
  now: Date.now,
  ui: (logic) =>
    create_wallet_ui({
      document,
      invoke,
      page: logic,
      parse_wallet_secret,
      account_from_secret,
      market_domain: __QUILL_MARKET_HOST__,
      write_clipboard: (text) => navigator.clipboard.writeText(text),
      send_transaction: (request, review) => logic.provider.request('eth_sendTransaction', [request], review),
      refresh_profile,
    }),
});

install_close_buttons(document, page.state);
install_keyboard(document, page.state);
page.start();

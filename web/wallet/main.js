// The local wallet page: the page's logic with its screens over the shell of the wallet web view.
import { load_wallet_contracts } from './trade/contracts.js';
import { create_wallet_page } from './page.js';
import { create_portfolio_loader } from './portfolio/load_portfolio.js';
import { create_market_api } from './portfolio/market_api.js';
import { create_profile_refresh } from './portfolio/profile_refresh.js';
import { parse_wallet_secret } from './account/vault.js';
import { create_wallet_ui, install_close_buttons, install_keyboard } from './ui/wallet_ui.js';

const shell = window.__QUILL_SHELL__;
const invoke = (command, args = {}) => shell.invoke(command, args);

const load_portfolio = create_portfolio_loader({
  api: create_market_api({ origin: `https://${__QUILL_WEB_API_HOST__}`, image_hosts: __QUILL_IMAGE_HOSTS__ }),
  load_contracts: () => load_wallet_contracts(invoke, Date.now),
});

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
      account_of: logic.vault.account_of,
      market_domain: __QUILL_MARKET_HOST__,
      write_clipboard: (text) => navigator.clipboard.writeText(text),
      send_transaction: (request, review, epoch) =>
        logic.provider.request('eth_sendTransaction', [request], review, epoch),
      acknowledge_transfer: (hash, request, epoch) =>
        logic.provider.request(
          'quill_transactionSaved',
          [{ hash, account: request.from, chainId: request.chainId }],
          undefined,
          epoch,
        ),
      refresh_profile: create_profile_refresh({
        state: logic.state,
        load_portfolio,
        chain_client: logic.chain_client,
      }),
    }),
});

install_close_buttons(document, page.state);
install_keyboard(document, page.state);
page.start();

// The local wallet page over the shell of the wallet web view: the session first, then the
// screens over it, then the page over both.
import { define_robinhood_chain, make_chain_client } from './base/chain.js';
import { load_wallet_contracts } from './trade/contracts.js';
import { create_wallet_page } from './page.js';
import { create_portfolio_loader } from './portfolio/load_portfolio.js';
import { create_market_api } from './portfolio/market_api.js';
import { create_profile_refresh } from './portfolio/profile_refresh.js';
import { create_session } from './account/session.js';
import { create_vault, parse_wallet_secret } from './account/vault.js';
import { create_profile_slot, create_wallet_ui, install_close_buttons, install_keyboard } from './ui/wallet_ui.js';

const shell = window.__QUILL_SHELL__;
const invoke = (command, args = {}) => shell.invoke(command, args);

const chain = define_robinhood_chain(__QUILL_CHAIN_RPC_URL__);
const chain_client = make_chain_client(chain);
const vault = create_vault(invoke);
const session = create_session({ invoke, vault });

const load_portfolio = create_portfolio_loader({
  api: create_market_api({ origin: `https://${__QUILL_WEB_API_HOST__}`, image_hosts: __QUILL_IMAGE_HOSTS__ }),
  load_contracts: () => load_wallet_contracts(invoke, Date.now),
});
const profile = create_profile_slot();

const screens = create_wallet_ui({
  document,
  invoke,
  session,
  vault,
  parse_wallet_secret,
  account_of: vault.account_of,
  market_domain: __QUILL_MARKET_HOST__,
  write_clipboard: (text) => navigator.clipboard.writeText(text),
  profile,
  refresh_profile: create_profile_refresh({ profile, load_portfolio, chain_client }),
});

const page = create_wallet_page({ shell, session, screens, chain, chain_client, now: Date.now });

install_close_buttons(document, screens.dialog);
install_keyboard(document, screens.dialog);
page.start();

// The approved market contracts that the shell reads from its signed runtime manifest, and the
// code-hash matches seen for the current manifest revision.
import { is_plain_object } from '../base/checks.js';
import { page_error } from '../base/errors.js';

export const CONTRACTS_UNVERIFIED_MESSAGE =
  'Contract approvals could not be verified. Refresh the market and try again.';

// What a trade is checked against when the contracts cannot be loaded: every buy is refused.
export const NO_CONTRACTS = Object.freeze({ revision: 0, runtimes: Object.freeze([]), expiresAt: 0 });

// The shell's `wallet_contracts` answer, refused when it is expired by the page's own clock.
export async function load_wallet_contracts(invoke, now = Date.now) {
  const contracts = await invoke('wallet_contracts');
  const usable =
    is_plain_object(contracts) &&
    Number.isSafeInteger(contracts.revision) &&
    contracts.revision >= 1 &&
    contracts.expiresAt * 1000 > now() &&
    Array.isArray(contracts.runtimes);
  if (!usable) throw page_error(CONTRACTS_UNVERIFIED_MESSAGE);
  return contracts;
}

// `code_hash_cache` holds "address:hash" texts of contracts whose code matched the manifest of
// revision `contracts_revision_seen`; a load of another revision empties it.
export function create_contract_approvals(invoke, now = Date.now) {
  const approvals = {
    code_hash_cache: new Set(),
    contracts_revision_seen: 0,
    async refresh_wallet_contracts() {
      const contracts = await load_wallet_contracts(invoke, now);
      if (contracts.revision !== approvals.contracts_revision_seen) {
        approvals.code_hash_cache.clear();
        approvals.contracts_revision_seen = contracts.revision;
      }
      return contracts;
    },
  };
  return approvals;
}

// The approved contracts as the shell's `wallet_contracts` answers them, checked against the
// page's own clock.
import { page_error } from './errors.js';

export const CONTRACTS_UNVERIFIED = 'Contract approvals could not be verified. Refresh the market and try again.';

// A command failure passes on unchanged.
export async function load_wallet_contracts(invoke, now) {
  const record = await invoke('wallet_contracts');
  const usable =
    record !== null &&
    typeof record === 'object' &&
    Number.isSafeInteger(record.revision) &&
    record.revision >= 1 &&
    typeof record.expiresAt === 'number' &&
    record.expiresAt * 1000 > now() &&
    Array.isArray(record.runtimes);
  if (!usable) throw page_error(CONTRACTS_UNVERIFIED);
  return record;
}

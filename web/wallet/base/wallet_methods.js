// Every wallet method the market page may call: what the broker does with it (`broker`: answer
// it itself, or forward it to this page, `forward_long` with the long reply limit of a dialog) and
// how this page answers it (`page`). The broker's allow-list is generated from this file
// (cmake/make_method_table.mjs); no other list of methods exists.
export const wallet_methods = [
  { method: 'eth_chainId', broker: 'chain_id', page: 'chain_id' },
  { method: 'net_version', broker: 'net_version', page: 'net_version' },
  { method: 'quill_haptic', broker: 'haptic', page: 'none' },
  { method: 'quill_navigate', broker: 'navigate', page: 'none' },
  { method: 'quill_disconnect', broker: 'disconnect', page: 'disconnect' },
  { method: 'eth_requestAccounts', broker: 'forward_long', page: 'connect' },
  { method: 'quill_openWallet', broker: 'forward_long', page: 'open_wallet' },
  { method: 'eth_accounts', broker: 'forward', page: 'accounts' },
  { method: 'wallet_switchEthereumChain', broker: 'forward', page: 'switch_chain' },
  { method: 'wallet_addEthereumChain', broker: 'forward', page: 'switch_chain' },
  { method: 'personal_sign', broker: 'forward', page: 'personal_sign' },
  { method: 'eth_signTypedData', broker: 'forward', page: 'typed_data' },
  { method: 'eth_signTypedData_v4', broker: 'forward', page: 'typed_data' },
  { method: 'eth_sendTransaction', broker: 'forward', page: 'send' },
  { method: 'quill_transactionSaved', broker: 'forward', page: 'acknowledge' },
  { method: 'quill_transactionJournal', broker: 'forward', page: 'record_read' },
  { method: 'quill_recoverTransaction', broker: 'forward', page: 'recover' },
  { method: 'eth_call', broker: 'forward', page: 'read' },
  { method: 'eth_estimateGas', broker: 'forward', page: 'read' },
  { method: 'eth_blockNumber', broker: 'forward', page: 'read' },
  { method: 'eth_getBalance', broker: 'forward', page: 'read' },
  { method: 'eth_getCode', broker: 'forward', page: 'read' },
  { method: 'eth_getLogs', broker: 'forward', page: 'read' },
  { method: 'eth_gasPrice', broker: 'forward', page: 'read' },
  { method: 'eth_maxPriorityFeePerGas', broker: 'forward', page: 'read' },
  { method: 'eth_feeHistory', broker: 'forward', page: 'read' },
  { method: 'eth_getBlockByHash', broker: 'forward', page: 'read' },
  { method: 'eth_getBlockByNumber', broker: 'forward', page: 'read' },
  { method: 'eth_getTransactionCount', broker: 'forward', page: 'read' },
  { method: 'eth_getTransactionByHash', broker: 'forward', page: 'read' },
  { method: 'eth_getTransactionReceipt', broker: 'forward', page: 'read' },
];

const page_classes = new Map(wallet_methods.map(({ method, page }) => [method, page]));

// How this page answers `method`; undefined for a method outside the list.
export const page_class_of = (method) => page_classes.get(method);

// The market page's bridge to the local wallet. Runs at document start in the top frame, before
// any page script; esbuild defines __QUILL_MARKET_HOST__.
import { install_bridge } from './bridge/install.js';

if (typeof window !== 'undefined') {
  install_bridge(window, window.__QUILL_SHELL__, `https://${__QUILL_MARKET_HOST__}`);
}

// Frame-time sampling of the market page. Runs at document start in the top frame, after the
// bridge script, so it is listening before the bridge announces itself.
import { start_metrics } from './metrics/sampler.js';

if (typeof window !== 'undefined') {
  start_metrics(window, window.__QUILL_SHELL__);
}

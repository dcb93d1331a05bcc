// Reports a few frame-time samples per page load with `desktop_metrics`.
import { frame_stats } from './frame_stats.js';

export const MEASURE_MS = 10_000;

// `shell` is the shell's page API, captured when the script starts.
export function start_metrics(win, shell) {
  if (win.top !== win) return;

  const shell_invoke = shell?.invoke;
  const is_visible = () => !win.document.hidden && win.quillNative?.visible !== false;

  const send = (kind, figures = {}) => {
    const sample = {
      kind,
      elapsed: win.performance.now(),
      frames: figures.frames ?? 0,
      median: figures.median ?? 0,
      p95: figures.p95 ?? 0,
      bridge: Boolean(win.quillNative),
      visible: is_visible(),
    };
    try {
      Promise.resolve(shell_invoke.call(shell, 'desktop_metrics', { sample })).catch(() => {});
    } catch {
      // Samples are best effort.
    }
  };

  let held = null;

  const measure = () => {
    const start = win.performance.now();
    const intervals = [];
    const on_frame = (t) => {
      if (!is_visible()) {
        held = null;
      } else {
        if (held !== null) intervals.push(t - held);
        held = t;
      }
      if (t - start < MEASURE_MS) {
        win.requestAnimationFrame(on_frame);
      } else {
        send('frames', frame_stats(intervals));
      }
    };
    win.requestAnimationFrame(on_frame);
  };

  const on_ready = () => {
    send('ready');
    measure();
    win.addEventListener('quill-native-visibility', () => {
      held = null;
      send('visibility');
    });
  };

  win.addEventListener('quill-native-ready', on_ready, { once: true });
}

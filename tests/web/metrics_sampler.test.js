import assert from 'node:assert/strict';
import { test } from 'node:test';

import { frame_stats } from '../../web/metrics/frame_stats.js';
import { start_metrics } from '../../web/metrics/sampler.js';
import { fake_shell, fake_window } from './fake_page.js';

test('frame stats pick the median and 95th percentile by index', () => {
  assert.deepEqual(frame_stats([]), { frames: 0, median: 0, p95: 0 });
  assert.deepEqual(frame_stats([16]), { frames: 1, median: 16, p95: 16 });
  const intervals = Array.from({ length: 20 }, (_, i) => 20 - i);
  assert.deepEqual(frame_stats(intervals), { frames: 20, median: 11, p95: 20 });
});

// A page whose clock and animation frames the test drives.
function sampled_page({ top_level = true } = {}) {
  const win = fake_window({ href: 'https://market.test/market', top_level });
  let now = 1000;
  let frame = null;
  win.performance = { now: () => now };
  win.requestAnimationFrame = (callback) => {
    frame = callback;
  };
  const shell = fake_shell();
  start_metrics(win, shell);
  return {
    win,
    samples: () => shell.calls.map((call) => call.args.sample),
    frame_at(t) {
      now = t;
      const callback = frame;
      frame = null;
      callback(t);
    },
    has_frame: () => frame !== null,
    ready() {
      win.quillNative = { visible: true };
      win.dispatchEvent(new Event('quill-native-ready'));
    },
  };
}

test('samples ready, then frames measured over ten seconds', () => {
  const page = sampled_page();
  page.ready();
  page.ready();
  assert.deepEqual(page.samples(), [
    { kind: 'ready', elapsed: 1000, frames: 0, median: 0, p95: 0, bridge: true, visible: true },
  ]);
  for (const t of [1010, 1030, 1040]) page.frame_at(t);
  page.win.document.hidden = true;
  page.frame_at(1050);
  page.win.document.hidden = false;
  page.frame_at(1060);
  page.frame_at(1070);
  page.frame_at(11000);
  assert.equal(page.has_frame(), false);
  // Intervals 20, 10, then 10 and 9930 after the hidden frame dropped the held timestamp.
  assert.deepEqual(page.samples()[1], {
    kind: 'frames',
    elapsed: 11000,
    frames: 4,
    median: 20,
    p95: 9930,
    bridge: true,
    visible: true,
  });
});

test('a page hidden throughout reports no intervals', () => {
  const page = sampled_page();
  page.ready();
  page.win.quillNative.visible = false;
  for (const t of [1010, 1020, 12000]) page.frame_at(t);
  const frames = page.samples()[1];
  assert.deepEqual([frames.frames, frames.median, frames.p95, frames.visible], [0, 0, 0, false]);
});

test('visibility changes send a sample and break the interval', () => {
  const page = sampled_page();
  page.ready();
  page.frame_at(1010);
  page.win.quillNative.visible = false;
  page.win.dispatchEvent(new Event('quill-native-visibility'));
  page.win.quillNative.visible = true;
  page.frame_at(1500);
  page.frame_at(1516);
  page.frame_at(11001);
  const kinds = page.samples().map((sample) => sample.kind);
  assert.deepEqual(kinds, ['ready', 'visibility', 'frames']);
  assert.equal(page.samples()[1].visible, false);
  assert.deepEqual(page.samples()[2].frames, 2);
  assert.deepEqual(page.samples()[2].p95, 9485);
});

test('nested frames send nothing', () => {
  const page = sampled_page({ top_level: false });
  page.ready();
  assert.deepEqual(page.samples(), []);
});

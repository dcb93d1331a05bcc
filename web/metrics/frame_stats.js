// Summary of the frame intervals measured in one window.

export function frame_stats(intervals) {
  const n = intervals.length;
  if (n === 0) return { frames: 0, median: 0, p95: 0 };
  const sorted = [...intervals].sort((a, b) => a - b);
  return { frames: n, median: sorted[Math.floor(n * 0.5)], p95: sorted[Math.floor(n * 0.95)] };
}

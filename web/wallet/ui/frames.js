// A change made now has been rendered, and its frame handed to the shell, once two animation
// frames have begun after it.
export function after_two_frames(window, then) {
  window.requestAnimationFrame(() => window.requestAnimationFrame(then));
}

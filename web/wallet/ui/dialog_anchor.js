// The backdrop centres the dialog, so a line that comes or goes at its foot (a status line, an
// error) would move every control of the screen by half its height. Within one screen the dialog
// keeps the top it was first laid out at instead; a new screen or a resized view centres it anew.

// The room the backdrop keeps below the dialog.
const FOOT_ROOM_PX = 24;

export function keep_dialog_in_place(dialog) {
  const window = dialog.ownerDocument.defaultView;
  let anchor = null;
  let view = '';

  const shift = () => Number.parseFloat(dialog.style.top) || 0;

  function place() {
    const size = `${window.innerWidth}x${window.innerHeight}`;
    if (size !== view) {
      view = size;
      anchor = null;
    }
    const box = dialog.getBoundingClientRect();
    const centred = box.top - shift();
    anchor ??= centred;
    // Never down past the foot of the view: a dialog that grows that far moves up instead.
    const room = window.innerHeight - FOOT_ROOM_PX - (centred + box.height);
    const top = Math.min(anchor - centred, room);
    dialog.style.top = top === 0 ? '' : `${top}px`;
  }

  new window.ResizeObserver(place).observe(dialog);
  window.addEventListener('resize', place);

  return {
    // Called as a screen replaces the last: it is centred, and that place is kept once laid out.
    recentre() {
      anchor = null;
      dialog.style.top = '';
      window.requestAnimationFrame(place);
    },
  };
}

// Desktop events {name, value} that the shell delivers through __quillDesktopEvent.

export function create_desktop_event_handler({ is_active, quill_native, listeners, dispatch }) {
  return function handle_desktop_event(event) {
    if (!is_active()) return;
    const { name, value } = event ?? {};
    if (name === 'visibilityChanged' && typeof value === 'boolean') {
      quill_native.visible = value;
      dispatch('quill-native-visibility');
    }
    listeners.emit(name, value);
  };
}

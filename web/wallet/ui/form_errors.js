// A form's error stands under the field it is about, and the field is marked invalid until it
// changes or the next attempt starts. The line under the field keeps its room while empty, so an
// error that comes or goes moves nothing below it.

// Tags `error` as being about `control`, a field made with add_field.
export function about_field(error, control) {
  error.field = control;
  return error;
}

// The error lines of the screen on display.
export function create_field_errors(document) {
  const lines = new Map();

  function clear(control) {
    const line = lines.get(control);
    if (line === undefined) return;
    line.textContent = '';
    control.removeAttribute('aria-invalid');
  }

  return {
    // Appends `control` and its error line to `parent`.
    add_field(parent, control) {
      const line = document.createElement('p');
      line.className = 'field-error';
      line.id = `${control.id}-error`;
      line.setAttribute('role', 'alert');
      control.setAttribute('aria-describedby', line.id);
      control.addEventListener('input', () => clear(control));
      lines.set(control, line);
      parent.append(control, line);
    },
    // Shows `message` under the field `error` is about; false when it is about none on display.
    show(error, message) {
      const line = lines.get(error?.field);
      if (line === undefined || !line.isConnected) return false;
      line.textContent = message;
      error.field.setAttribute('aria-invalid', 'true');
      return true;
    },
    clear_all() {
      for (const control of lines.keys()) clear(control);
    },
    // A new screen has fields of its own.
    forget: () => lines.clear(),
  };
}

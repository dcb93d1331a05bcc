// Provider listeners by event name, in the order they were added; a listener is kept once.

export function create_listener_registry() {
  const by_name = new Map();
  return {
    add(name, listener) {
      let listeners = by_name.get(name);
      if (!listeners) {
        listeners = new Set();
        by_name.set(name, listeners);
      }
      listeners.add(listener);
    },
    remove(name, listener) {
      by_name.get(name)?.delete(listener);
    },
    // A listener that throws stops the ones after it.
    emit(name, value) {
      const listeners = by_name.get(name);
      if (!listeners) return;
      for (const listener of [...listeners]) listener(value);
    },
  };
}

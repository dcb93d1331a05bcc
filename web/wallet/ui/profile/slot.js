// The profile sheet on view and the portfolio load that fills it: at most one of each.
export function create_profile_slot() {
  let view = null;
  let load = null;
  return {
    show(sheet) {
      view = sheet;
    },
    shows: (sheet) => view === sheet,
    // A new load aborts the one before.
    start_load() {
      load?.abort();
      load = new AbortController();
      return load;
    },
    close() {
      load?.abort();
      load = null;
      view?.destroy();
      view = null;
    },
  };
}

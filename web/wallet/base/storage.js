// Thin wrappers over the shell's storage commands; a refused command rejects with its
// {code, message} value.

export function create_storage(invoke) {
  return {
    read_stored_value: (key) => invoke('storage_get', { key }),
    write_stored_value: async (key, value) => {
      await invoke('storage_set', { key, value });
    },
    delete_stored_value: async (key) => {
      await invoke('storage_delete', { key });
    },
  };
}

/**
 * Runs `operation` unless one is already pending under `key` in `table`, in which case every
 * caller shares that pending one. The entry is dropped when the operation settles, so a later
 * call starts afresh.
 */
export function singleFlight<T>(
  table: Map<string, Promise<T>>,
  key: string,
  operation: () => Promise<T>,
): Promise<T> {
  const pending = table.get(key);
  if (pending !== undefined) return pending;
  const started = operation().finally(() => {
    table.delete(key);
  });
  table.set(key, started);
  return started;
}

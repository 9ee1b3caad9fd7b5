import { useCallback, useEffect, useState, type DependencyList } from 'react';
import { errorText } from '../../services/apiClient';

/** What a page shows of its data: the last good result, the last failure, and how to load again. */
export interface DataLoader<T> {
  /** The result of the newest load that succeeded; `undefined` until one has. */
  data: T | undefined;
  /** The failure of the newest load as text; empty when it succeeded. */
  error: string;
  reload: () => void;
}

/**
 * Loads with `load` when the page is built, whenever a dependency changes, and on `reload`.
 * Only the newest load is applied: each load belongs to one run of the effect, and starting
 * another or leaving the page makes the earlier one stale. A failure keeps the data on screen.
 */
export function useDataLoader<T>(
  load: () => Promise<T>,
  dependencies: DependencyList,
): DataLoader<T> {
  const [data, setData] = useState<T>();
  const [error, setError] = useState('');
  const [reloads, setReloads] = useState(0);

  useEffect(
    () => {
      const superseded = new AbortController();
      void (async () => {
        try {
          const result = await load();
          if (superseded.signal.aborted) return;
          setData(() => result);
          setError('');
        } catch (failure) {
          if (!superseded.signal.aborted) setError(errorText(failure));
        }
      })();
      return () => {
        superseded.abort();
      };
    },
    // The caller names what its load depends on, as it would for an effect of its own.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [reloads, ...dependencies],
  );

  const reload = useCallback(() => {
    setReloads((count) => count + 1);
  }, []);

  return { data, error, reload };
}

/**
 * What the newest load answered: its data, or nothing once it failed. For a view that must not
 * pass off an earlier answer as current, such as whether the service answers at all.
 */
export function newestAnswer<T>({
  data,
  error,
}: Pick<DataLoader<T>, 'data' | 'error'>): T | undefined {
  return error === '' ? data : undefined;
}

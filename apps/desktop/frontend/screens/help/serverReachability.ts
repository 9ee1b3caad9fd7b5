import type { DataLoader } from '../blocks/useDataLoader';

/** What the diagnostics say of the service. */
export type Reachability = 'reachable' | 'not reachable' | 'checking...';

/**
 * The word for the health check's loader. A failure wins over an answer held from an earlier
 * check, so the service reads "not reachable" from the first failed check until one succeeds.
 */
export function serverReachability({
  data,
  error,
}: Pick<DataLoader<unknown>, 'data' | 'error'>): Reachability {
  if (error !== '') return 'not reachable';
  return data ? 'reachable' : 'checking...';
}

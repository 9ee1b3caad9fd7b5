import { newestAnswer, type DataLoader } from '../blocks/useDataLoader';

/** What the diagnostics say of the service. */
export type Reachability = 'reachable' | 'not reachable' | 'checking...';

/**
 * The word for the health check's loader. An answer held from an earlier check does not count,
 * so the service reads "not reachable" from the first failed check until one succeeds.
 */
export function serverReachability(
  health: Pick<DataLoader<unknown>, 'data' | 'error'>,
): Reachability {
  if (newestAnswer(health)) return 'reachable';
  return health.error === '' ? 'checking...' : 'not reachable';
}

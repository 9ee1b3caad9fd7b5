import { useSyncExternalStore } from 'react';
import { appStore } from './application';
import type { AppState, AppStore } from './appStore';

/**
 * The value `select` picks from the application's state; the view is drawn again when that value
 * changes. `select` should pick a field or compute a plain value, never build a new record.
 */
export function useAppStore<T>(select: (state: AppState) => T, store: AppStore = appStore): T {
  return useSyncExternalStore(store.subscribe, () => select(store.snapshot()));
}

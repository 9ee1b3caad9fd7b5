import { useCallback, useSyncExternalStore } from 'react';
import type { ObservedState } from '../services/observedState';

/** The current record of `source`; the view is drawn again after each change. */
export function useObservedState<T>(source: ObservedState<T>): T {
  return useSyncExternalStore(source.subscribe, source.snapshot);
}

/**
 * The current record of `source`, for a view of something that changes far more often than a
 * display shows, such as a transfer's progress: after a change the view is drawn again at the
 * next frame, with the record as it stands then.
 */
export function useObservedStateByFrame<T>(source: ObservedState<T>): T {
  const subscribe = useCallback(
    (drawAgain: () => void) => {
      let frame: number | undefined;
      const stop = source.subscribe(() => {
        frame ??= requestAnimationFrame(() => {
          frame = undefined;
          drawAgain();
        });
      });
      return () => {
        stop();
        if (frame !== undefined) cancelAnimationFrame(frame);
      };
    },
    [source],
  );
  return useSyncExternalStore(subscribe, source.snapshot);
}

import { useCallback, useState } from 'react';
import { errorText } from '../../services/apiClient';

/** Runs a page's actions and keeps the text of the last failure. */
export interface ActionRunner {
  /** Clears the error, performs `action`, then calls `after` or keeps the failure; never rejects. */
  run: (action: () => Promise<unknown>) => Promise<void>;
  /** The last action's failure as text; empty while it runs and after it succeeded. */
  error: string;
}

/** An {@link ActionRunner} that calls `after` (usually the page's reload) on each success. */
export function useActionRunner(after?: () => void): ActionRunner {
  const [error, setError] = useState('');

  const run = useCallback(
    async (action: () => Promise<unknown>) => {
      setError('');
      try {
        await action();
        after?.();
      } catch (failure) {
        setError(errorText(failure));
      }
    },
    [after],
  );

  return { run, error };
}

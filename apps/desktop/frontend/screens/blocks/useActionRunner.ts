import { useCallback, useState } from 'react';
import { errorText } from '../../services/apiClient';

/** Runs a page's actions and keeps the text of the last failure. */
export interface ActionRunner {
  /** Clears the error, performs `action`, then calls `after` or keeps the failure; never rejects. */
  run: (action: () => Promise<unknown>) => Promise<void>;
  /** The last action's failure as text; empty while it runs and after it succeeded. */
  error: string;
  /** An action is under way, so a form need not send the same one twice. */
  busy: boolean;
  /** Forgets the last failure, as when the dialog that showed it opens anew. */
  clearError: () => void;
}

/** An {@link ActionRunner} that calls `after` (usually the page's reload) on each success. */
export function useActionRunner(after?: () => void): ActionRunner {
  const [error, setError] = useState('');
  const [running, setRunning] = useState(0);

  const run = useCallback(
    async (action: () => Promise<unknown>) => {
      setError('');
      setRunning((count) => count + 1);
      try {
        await action();
        after?.();
      } catch (failure) {
        setError(errorText(failure));
      } finally {
        setRunning((count) => count - 1);
      }
    },
    [after],
  );
  const clearError = useCallback(() => {
    setError('');
  }, []);

  return { run, error, busy: running > 0, clearError };
}

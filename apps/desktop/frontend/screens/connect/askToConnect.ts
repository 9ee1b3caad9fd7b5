import type { PendingConnection } from '../../services/appStore';
import { useAppStore } from '../../services/useAppStore';
import type { Go } from '../navigation';

/**
 * What a page calls to reach another computer: the connection is left for the remote access
 * page, which is then shown and asks for it at once.
 */
export function useAskToConnect(go: Go): (request: PendingConnection) => void {
  const setPending = useAppStore((state) => state.setPending);
  return (request) => {
    setPending(request);
    go('Remote Access');
  };
}

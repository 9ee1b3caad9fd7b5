import { useEffect, useMemo } from 'react';
import {
  apiClient,
  appStore,
  isShell,
  nativeBridge,
  nativeEntry,
  type ShellReady,
} from '../../services/application';
import { captureDisplay } from '../../session/captureDisplay';
import { startHostSession } from '../../session/hostSession';
import { useObservedState } from '../../session/useObservedState';
import { MessageLine } from '../blocks/MessageLine';
import { ConsentDialog } from './ConsentDialog';
import { HostControl } from './hostControl';
import { HostPanel } from './HostPanel';
import { holdStopHotkey } from './stopHotkey';
import './host.css';

/** The props of {@link HostController}. */
export type HostControllerProps = Pick<ShellReady, 'hub' | 'device'>;

/**
 * The answer to requests for this computer and the controls of the session it shares. It stands
 * above every page while the shell is up, so a request or a session outlives page changes.
 */
export function HostController({ hub, device }: HostControllerProps) {
  const { publicId } = device;
  // Made without side effects, so StrictMode's second render and mount cost nothing: the
  // effect's tear-down leaves the control idle and ready to start again.
  const control = useMemo(
    () =>
      new HostControl({
        api: apiClient,
        hub,
        native: nativeBridge,
        store: appStore,
        publicId,
        capture: captureDisplay,
        startHost: startHostSession,
        holdStopHotkey: (stop) => holdStopHotkey(stop, window, nativeEntry),
      }),
    [hub, publicId],
  );
  useEffect(() => control.start(), [control]);
  const { request, active, toggles, message, accepting } = useObservedState(control);

  return (
    <>
      {message !== '' && (
        <div className="host-message">
          <MessageLine ok={message} />
        </div>
      )}
      {request !== null && active === null && (
        // A new request is a new question: its dialog starts afresh, with focus on Accept.
        <ConsentDialog
          key={request.id}
          request={request}
          toggles={toggles}
          message={message}
          accepting={accepting}
          onToggle={(toggle, on) => {
            control.setToggle(toggle, on);
          }}
          onAccept={() => void control.accept()}
          onDecline={() => void control.decline()}
          onBlock={() => void control.block()}
        />
      )}
      {active !== null && (
        <HostPanel
          key={active.id}
          active={active}
          isShell={isShell}
          onChange={(toggle, on) => void control.change(toggle, on)}
          onStop={() => {
            control.stop();
          }}
          onBlock={() => void control.block()}
        />
      )}
    </>
  );
}

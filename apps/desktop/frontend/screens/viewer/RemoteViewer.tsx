import { useEffect, useMemo, useRef, type MouseEvent } from 'react';
import type { ApiClient } from '../../services/apiClient';
import { hasPermission } from '../../services/permissions';
import { ClipboardPanel } from '../../session/ClipboardPanel';
import { leaveFullScreen, toggleFullScreen } from '../../session/fullScreen';
import type { SignalHub } from '../../session/peerLink';
import { pointOnPicture, type Point } from '../../session/pictureMapping';
import { SendFileButton } from '../../session/SendFileButton';
import { SessionRecorder } from '../../session/sessionRecorder';
import { TransferPanel } from '../../session/TransferPanel';
import { useObservedState } from '../../session/useObservedState';
import { startViewerSession } from '../../session/viewerSession';
import {
  isAudible,
  ViewerScreen,
  type ViewerClose,
  type ViewerScreenServices,
} from '../../session/viewerScreen';
import { deviceTitle } from '../blocks/formatDeviceId';
import { ConnectingDialog } from './ConnectingDialog';
import { SessionToolbar } from './SessionToolbar';
import { StatisticsPanel } from './StatisticsPanel';
import './viewer.css';

/** The props of {@link RemoteViewer}. */
export interface RemoteViewerProps {
  readonly api: ApiClient;
  readonly hub: SignalHub;
  /** The session the connect page created. */
  readonly sessionId: string;
  /** The remote computer's ID as entered, white space removed. */
  readonly remoteId: string;
  /** The remote computer's saved name, if it has one. */
  readonly name?: string | undefined;
  /** Told how the screen closed, once; the screen is then to be taken away. */
  readonly onClose: (close: ViewerClose) => void;
  /** Given for a session that began before its owner answered. */
  readonly ownerAnswerMs?: number | undefined;
}

/** What the screen works with in the web view. */
const browserParts: Pick<
  ViewerScreenServices,
  'startViewer' | 'record' | 'leaveFullScreen' | 'now'
> = {
  startViewer: (context, onStream) => startViewerSession(context, onStream),
  record: (stream, prefix) => new SessionRecorder(stream, prefix),
  leaveFullScreen: () => leaveFullScreen(),
  now: () => performance.now(),
};

/** The point of the remote picture under the pointer of `event`, if it is over the picture. */
function pointOf(event: MouseEvent<HTMLVideoElement>): Point | undefined {
  const video = event.currentTarget;
  return pointOnPicture({ x: event.clientX, y: event.clientY }, video.getBoundingClientRect(), {
    width: video.videoWidth,
    height: video.videoHeight,
  });
}

/**
 * The whole window while this computer watches another: the request's progress until the owner
 * accepts, then the remote picture, letterboxed, taking the pointer and the keys, under the
 * session's toolbar and beside its file and clipboard cards.
 */
export function RemoteViewer({
  api,
  hub,
  sessionId,
  remoteId,
  name,
  onClose,
  ownerAnswerMs,
}: RemoteViewerProps) {
  // The latest callback is told, without making the screen over when its owner draws again.
  const closeTo = useRef(onClose);
  useEffect(() => {
    closeTo.current = onClose;
  }, [onClose]);
  const screen = useMemo(
    () => new ViewerScreen({ api, hub, sessionId, remoteId, ownerAnswerMs, ...browserParts }),
    [api, hub, sessionId, remoteId, ownerAnswerMs],
  );
  useEffect(
    () =>
      screen.start(window, (close) => {
        closeTo.current(close);
      }),
    [screen],
  );
  const state = useObservedState(screen);
  const { phase, session, stream, granted, message } = state;
  const audible = isAudible(state);

  const whole = useRef<HTMLDivElement>(null);
  const video = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const element = video.current;
    if (element === null) return;
    element.srcObject = stream;
    // Playing needs no gesture while muted, and sound is off until the person turns it on.
    if (stream !== null) element.play().catch(() => undefined);
  }, [stream]);
  useEffect(() => {
    // Set on the element itself: the attribute alone does not follow later changes.
    if (video.current !== null) video.current.muted = !audible;
  }, [audible]);

  const displayName = deviceTitle(name, remoteId);
  const pictureShown = () => {
    const element = video.current;
    if (element !== null)
      screen.pictureShown({ width: element.videoWidth, height: element.videoHeight });
  };

  return (
    <div ref={whole} className="remote-viewer">
      <video
        ref={video}
        className="remote-viewer__picture"
        aria-label="Remote screen"
        tabIndex={0}
        autoPlay
        playsInline
        muted
        onLoadedMetadata={pictureShown}
        onResize={pictureShown}
        onMouseMove={(event) => {
          screen.pointerMove(pointOf(event));
        }}
        onMouseDown={(event) => {
          // Also over a bar: the press is not to move the focus there.
          event.preventDefault();
          if (screen.buttonDown(event.button, pointOf(event))) event.currentTarget.focus();
        }}
        onWheel={(event) => {
          screen.wheel(event.deltaY);
        }}
        onContextMenu={(event) => {
          event.preventDefault();
        }}
        onKeyDown={(event) => {
          event.preventDefault();
          screen.keyDown(event.key);
        }}
        onKeyUp={(event) => {
          event.preventDefault();
          screen.keyUp(event.key);
        }}
        onBlur={() => {
          screen.releaseHeld();
        }}
      />
      {/* What stands at the top, each part below the one before however the toolbar wraps. */}
      <div className="remote-viewer__top">
        <SessionToolbar
          screen={screen}
          state={state}
          displayName={displayName}
          onFullScreen={() => {
            if (whole.current !== null) void toggleFullScreen(whole.current);
          }}
        />
        {message !== '' && (
          <p className="remote-viewer__message" role="alert">
            {message}
            <button
              type="button"
              className="viewer-button"
              onClick={() => {
                screen.dismissMessage();
              }}
            >
              Dismiss
            </button>
          </p>
        )}
        {state.statisticsOpen && (
          <StatisticsPanel statistics={state.statistics} picture={state.picture} />
        )}
      </div>
      {session !== null && phase === 'connected' && (
        <div className="remote-viewer__stack">
          <ClipboardPanel channel={session.extras} />
          <TransferPanel channel={session.files} />
          {hasPermission(granted, 'FileTransfer') && <SendFileButton channel={session.files} />}
        </div>
      )}
      {phase !== 'connected' && (
        <ConnectingDialog
          displayName={displayName}
          remoteId={remoteId}
          phase={phase}
          countdown={state.countdown}
          onCancel={() => {
            screen.end();
          }}
        />
      )}
    </div>
  );
}

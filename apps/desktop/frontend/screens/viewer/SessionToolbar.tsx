import type { KeyboardEvent } from 'react';
import { allowsControl, hasPermission } from '../../services/permissions';
import type { ViewerScreen, ViewerScreenState } from '../../session/viewerScreen';
import { Icon, type IconName } from '../blocks/Icon';
import { clockText, endsIn } from './viewerTimes';

/** The props of {@link SessionToolbar}. */
export interface SessionToolbarProps {
  readonly screen: ViewerScreen;
  readonly state: ViewerScreenState;
  readonly displayName: string;
  readonly onFullScreen: () => void;
}

/** A button that shows only its icon; its name is read out and shown on hover. */
function IconButton({
  icon,
  label,
  pressed,
  onClick,
}: {
  icon: IconName;
  label: string;
  pressed?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      className="viewer-button viewer-button--icon"
      aria-label={label}
      title={label}
      aria-pressed={pressed}
      onClick={onClick}
    >
      <Icon name={icon} />
    </button>
  );
}

/** The arrow keys, Home and End move between the toolbar's buttons. */
function moveAlong(event: KeyboardEvent<HTMLDivElement>): void {
  const buttons = [...event.currentTarget.querySelectorAll('button')];
  const at = buttons.findIndex((button) => button === document.activeElement);
  if (at < 0) return;
  const next = {
    ArrowRight: at + 1,
    ArrowLeft: at - 1,
    Home: 0,
    End: buttons.length - 1,
  }[event.key];
  if (next === undefined) return;
  event.preventDefault();
  buttons[(next + buttons.length) % buttons.length]?.focus();
}

/** The bar at the top of the remote screen: how the session stands, and what can be done. */
export function SessionToolbar({ screen, state, displayName, onFullScreen }: SessionToolbarProps) {
  const { phase, granted, deadline, session, toolbarCollapsed: collapsed } = state;
  const connected = phase === 'connected';
  const left = connected && deadline !== null ? endsIn(deadline, state.now) : undefined;

  return (
    <div
      className="session-toolbar"
      role="toolbar"
      aria-label="Session toolbar"
      onKeyDown={moveAlong}
    >
      <span
        className={
          connected ? 'session-toolbar__dot session-toolbar__dot--live' : 'session-toolbar__dot'
        }
        aria-hidden="true"
      >
        ●
      </span>
      <span className="session-toolbar__name" title={displayName}>
        {displayName}
      </span>
      <span className="session-toolbar__time">
        {connected ? clockText(state.elapsed) : 'connecting'}
      </span>
      {left !== undefined && (
        <span
          className={
            left.soon
              ? 'session-toolbar__ends session-toolbar__ends--soon'
              : 'session-toolbar__ends'
          }
        >
          {`ends in ${left.text}`}
        </span>
      )}
      {!collapsed && (
        <>
          <span className="session-toolbar__badge">
            {allowsControl(granted) ? 'Full control' : 'View only'}
          </span>
          <span className="session-toolbar__divider" aria-hidden="true" />
          {hasPermission(granted, 'Audio') && state.hasAudio && (
            <button
              type="button"
              className="viewer-button"
              aria-pressed={state.soundOn}
              onClick={() => {
                screen.toggleSound();
              }}
            >
              {state.soundOn ? 'Mute' : 'Sound'}
            </button>
          )}
          {hasPermission(granted, 'Clipboard') && (
            <button
              type="button"
              className="viewer-button"
              onClick={() => void session?.extras.sendClipboard()}
            >
              <Icon name="copy" />
              Send clipboard
            </button>
          )}
          {hasPermission(granted, 'Recording') && connected && (
            <button
              type="button"
              className={state.recording ? 'viewer-button viewer-button--danger' : 'viewer-button'}
              aria-pressed={state.recording}
              onClick={() => {
                screen.toggleRecording();
              }}
            >
              <span className="viewer-button__record" aria-hidden="true" />
              {state.recording ? 'Stop recording' : 'Record'}
            </button>
          )}
          <IconButton icon="fullscreen" label="Full screen" onClick={onFullScreen} />
          <IconButton
            icon="stats"
            label="Connection statistics"
            pressed={state.statisticsOpen}
            onClick={() => {
              screen.toggleStatistics();
            }}
          />
        </>
      )}
      <button
        type="button"
        className="viewer-button viewer-button--danger"
        onClick={() => {
          screen.end();
        }}
      >
        <Icon name="power" />
        End
      </button>
      <IconButton
        icon={collapsed ? 'down' : 'up'}
        label={collapsed ? 'Expand toolbar' : 'Collapse toolbar'}
        onClick={() => {
          screen.toggleToolbar();
        }}
      />
    </div>
  );
}

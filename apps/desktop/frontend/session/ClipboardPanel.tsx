import type { ExtrasChannel } from './extrasChannel';
import { SessionPanel } from './SessionPanel';
import { useObservedState } from './useObservedState';
import './clipboard.css';

/** The props of {@link ClipboardPanel}. */
export interface ClipboardPanelProps {
  channel: ExtrasChannel;
}

/** The card of received clipboard text and of the last clipboard outcome; hidden while idle. */
export function ClipboardPanel({ channel }: ClipboardPanelProps) {
  const { clip, message } = useObservedState(channel);
  if (clip === null && message === '') return null;
  const received = clip !== null;
  return (
    <SessionPanel
      label="Clipboard"
      title={received ? 'Clipboard text received' : message}
      actions={
        <>
          <button
            type="button"
            className="button"
            onClick={() => {
              channel.dismiss();
            }}
          >
            Close
          </button>
          {received && (
            <button
              type="button"
              className="button button--primary"
              onClick={() => {
                void channel.copyReceived();
              }}
            >
              Copy
            </button>
          )}
        </>
      }
    >
      {received && <p className="clipboard-panel__text">{clip}</p>}
      {received && message !== '' && (
        <p className="session-panel__message session-panel__message--error">{message}</p>
      )}
    </SessionPanel>
  );
}

import type { ReactNode } from 'react';
import type { FileChannel, Transfer, TransferStep } from './fileChannel';
import { formatSize } from './fileNames';
import { SessionPanel } from './SessionPanel';
import { useObservedStateByFrame } from './useObservedState';

/** The props of {@link TransferPanel}. */
export interface TransferPanelProps {
  channel: FileChannel;
}

/** What the card says a transfer is doing. */
function titleOf({ step, incoming }: Transfer): string {
  switch (step) {
    case 'asking':
      return 'Receive this file?';
    case 'waiting':
      return 'Waiting for the other side to accept';
    case 'moving':
      return incoming ? 'Receiving' : 'Sending';
    case 'done':
      return 'Transfer complete';
    case 'failed':
      return 'Transfer failed';
  }
}

/** One button of the card; the main one stands out. */
function actionButton(label: string, action: () => void, main = false): ReactNode {
  return (
    <button type="button" className={main ? 'button button--primary' : 'button'} onClick={action}>
      {label}
    </button>
  );
}

/** The buttons that fit the transfer's step. */
function actionsOf(channel: FileChannel, step: TransferStep): ReactNode {
  switch (step) {
    case 'asking':
      return (
        <>
          {actionButton('Decline file', () => {
            channel.decline();
          })}
          {actionButton(
            'Accept file',
            () => {
              channel.accept();
            },
            true,
          )}
        </>
      );
    case 'waiting':
    case 'moving':
      return actionButton('Cancel', () => {
        channel.cancel();
      });
    case 'done':
    case 'failed':
      return actionButton('Close', () => {
        channel.dismiss();
      });
  }
}

/** The card of the file transfer on show, in either direction; nothing while there is none. */
export function TransferPanel({ channel }: TransferPanelProps) {
  const transfer = useObservedStateByFrame(channel);
  if (transfer === null) return null;
  const messageClass =
    transfer.step === 'failed'
      ? 'session-panel__message session-panel__message--error'
      : 'session-panel__message';
  return (
    <SessionPanel
      label="File transfer"
      title={titleOf(transfer)}
      actions={actionsOf(channel, transfer.step)}
    >
      <p className="session-panel__detail">{`${transfer.name} · ${formatSize(transfer.size)}`}</p>
      {transfer.step === 'moving' && (
        <progress aria-label="Transfer progress" value={transfer.moved} max={transfer.size} />
      )}
      {transfer.message !== undefined && <p className={messageClass}>{transfer.message}</p>}
    </SessionPanel>
  );
}

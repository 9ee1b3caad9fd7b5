import { useEffect, useId, useRef } from 'react';
import { DialogFrame } from '../blocks/DialogFrame';
import { Icon } from '../blocks/Icon';
import type { ConnectFailure } from './connectFlow';
import { endReasonHints } from './endReasons';

/** The props of {@link FailureDialog}. */
export interface FailureDialogProps {
  readonly failure: ConnectFailure;
  /** Whom the connection was for: the device's name, or its ID as people read it. */
  readonly who: string;
  readonly onClose: () => void;
  readonly onTryAgain: () => void;
}

/** Why a connection did not come about, and what to try. */
export function FailureDialog({ failure, who, onClose, onTryAgain }: FailureDialogProps) {
  const close = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    close.current?.focus();
  }, []);
  const describedId = useId();
  return (
    <DialogFrame
      label="Connection failed"
      role="alertdialog"
      describedBy={describedId}
      className="failure-dialog"
    >
      <div id={describedId} className="failure-dialog__head">
        <span className="failure-dialog__icon">
          <Icon name="alert" />
        </span>
        <h2>{`Couldn't connect to ${who}`}</h2>
        <p className="failure-dialog__text">{failure.text}</p>
      </div>
      <div className="failure-dialog__hints">
        <h3>Try this</h3>
        <ul>
          {endReasonHints(failure.code).map((hint) => (
            <li key={hint}>
              <Icon name="check" />
              {hint}
            </li>
          ))}
        </ul>
      </div>
      <div className="failure-dialog__actions">
        <button ref={close} type="button" className="button" onClick={onClose}>
          Close
        </button>
        <button type="button" className="button button--primary" onClick={onTryAgain}>
          Try again
        </button>
      </div>
    </DialogFrame>
  );
}

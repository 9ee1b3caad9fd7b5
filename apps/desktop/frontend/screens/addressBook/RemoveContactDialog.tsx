import { useEffect, useId, useRef } from 'react';
import type { Contact } from '../../services/records';
import { DialogFrame } from '../blocks/DialogFrame';
import { MessageLine } from '../blocks/MessageLine';

/** The props of {@link RemoveContactDialog}. */
export interface RemoveContactDialogProps {
  readonly contact: Contact;
  /** The failure of the last removal. */
  readonly error: string;
  /** A removal is under way. */
  readonly busy: boolean;
  readonly onRemove: () => void;
  readonly onCancel: () => void;
}

/** Asks before a device leaves the address book; the computer itself is not touched. */
export function RemoveContactDialog({
  contact,
  error,
  busy,
  onRemove,
  onCancel,
}: RemoveContactDialogProps) {
  const messageId = useId();
  const cancel = useRef<HTMLButtonElement>(null);
  // Focus starts on the choice that changes nothing.
  useEffect(() => {
    cancel.current?.focus();
  }, []);

  return (
    <DialogFrame
      label="Remove device"
      role="alertdialog"
      describedBy={messageId}
      onKeyDown={(event) => {
        if (event.key === 'Escape') onCancel();
      }}
    >
      <div className="contact-dialog">
        <h2>{`Remove ${contact.name}?`}</h2>
        <p id={messageId}>
          It is removed from your address book only. The computer itself is not changed.
        </p>
        <MessageLine error={error} />
        <div className="contact-dialog__buttons">
          <button ref={cancel} type="button" className="button" onClick={onCancel}>
            Cancel
          </button>
          <button
            type="button"
            className="button button--danger"
            disabled={busy}
            onClick={onRemove}
          >
            Remove
          </button>
        </div>
      </div>
    </DialogFrame>
  );
}

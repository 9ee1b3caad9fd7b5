import { useEffect, useId, useRef } from 'react';
import { DialogFrame } from '../blocks/DialogFrame';
import { MessageLine } from '../blocks/MessageLine';
import { isDeviceIdText } from '../../services/deviceIds';

/** What the add dialog's two fields hold; the page keeps it while the dialog is closed. */
export interface ContactFields {
  readonly name: string;
  readonly id: string;
}

/** The props of {@link AddContactDialog}. */
export interface AddContactDialogProps {
  readonly fields: ContactFields;
  readonly onChange: (fields: ContactFields) => void;
  /** The failure of the last save. */
  readonly error: string;
  /** A save is under way. */
  readonly busy: boolean;
  readonly onSave: () => void;
  readonly onCancel: () => void;
}

/** What the browser says of an ID field that holds something other than nine digits. */
const idRuleText = 'Enter the 9 digits of the Corvane ID.';

/** The name and Corvane ID of a device to keep in the address book. */
export function AddContactDialog({
  fields,
  onChange,
  error,
  busy,
  onSave,
  onCancel,
}: AddContactDialogProps) {
  const headingId = useId();
  const idFieldId = useId();
  const hintId = useId();
  const nameField = useRef<HTMLInputElement>(null);
  const idField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    nameField.current?.focus();
  }, []);
  // The rule holds for the text as it stands, also the text kept from an earlier opening.
  useEffect(() => {
    idField.current?.setCustomValidity(
      fields.id === '' || isDeviceIdText(fields.id) ? '' : idRuleText,
    );
  }, [fields.id]);

  return (
    <DialogFrame
      labelledBy={headingId}
      onKeyDown={(event) => {
        if (event.key === 'Escape') onCancel();
      }}
    >
      <form
        className="contact-dialog"
        onSubmit={(event) => {
          event.preventDefault();
          onSave();
        }}
      >
        <h2 id={headingId}>Add device</h2>
        <label className="field">
          <span className="field__label">Device name</span>
          <input
            ref={nameField}
            className="field__control"
            name="name"
            maxLength={80}
            required
            autoComplete="off"
            value={fields.name}
            onChange={(event) => {
              onChange({ ...fields, name: event.currentTarget.value });
            }}
          />
        </label>
        <div className="field">
          <label className="field__label" htmlFor={idFieldId}>
            Corvane ID
          </label>
          <input
            ref={idField}
            id={idFieldId}
            className="field__control machine-text"
            name="devicePublicId"
            inputMode="numeric"
            autoComplete="off"
            required
            aria-describedby={hintId}
            value={fields.id}
            onChange={(event) => {
              onChange({ ...fields, id: event.currentTarget.value });
            }}
          />
          <span id={hintId} className="contact-dialog__hint muted">
            9 digits
          </span>
        </div>
        <MessageLine error={error} />
        <div className="contact-dialog__buttons">
          <button type="button" className="button" onClick={onCancel}>
            Cancel
          </button>
          <button type="submit" className="button button--primary" disabled={busy}>
            Save
          </button>
        </div>
      </form>
    </DialogFrame>
  );
}

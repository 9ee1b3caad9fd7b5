import { useEffect, useEffectEvent, useId, useRef, useState } from 'react';
import { errorText } from '../../services/apiClient';
import { apiClient } from '../../services/application';
import type { TicketType } from '../../services/records';
import { support } from '../../services/resources';
import { DialogFrame } from '../blocks/DialogFrame';
import { MessageLine } from '../blocks/MessageLine';
import { useActionRunner } from '../blocks/useActionRunner';
import { AnnotationEditor } from './AnnotationEditor';
import { feedbackKinds, readPicture, screenshotField } from './reportForm';

interface ReportDialogProps {
  /** The screenshot taken for the report; null when none could be taken. */
  readonly screenshot: string | null;
  readonly onClose: () => void;
}

/**
 * Tells the support team of a problem or an idea, with the screenshot marked up and covered where
 * private. What was typed and drawn stays when sending fails; Escape anywhere closes the dialog.
 */
export function ReportDialog({ screenshot, onClose }: ReportDialogProps) {
  const headingId = useId();
  const [picture, setPicture] = useState(screenshot);
  const [edited, setEdited] = useState('');
  const [attach, setAttach] = useState(true);
  const [kind, setKind] = useState<TicketType>('bug');
  const [subject, setSubject] = useState('');
  const [message, setMessage] = useState('');
  const [sent, setSent] = useState(false);
  const [pictureError, setPictureError] = useState('');
  const { run, error, busy } = useActionRunner();
  const fileInput = useRef<HTMLInputElement>(null);
  const subjectField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    subjectField.current?.focus();
  }, []);
  // The owner's latest callback is called, without listening anew each time it draws.
  const close = useEffectEvent(onClose);
  useEffect(() => {
    const closeOnEscape = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    window.addEventListener('keydown', closeOnEscape);
    return () => {
      window.removeEventListener('keydown', closeOnEscape);
    };
  }, []);

  const attaching = attach && picture !== null;
  const send = () =>
    run(async () => {
      await support.open(apiClient, {
        subject,
        message,
        type: kind,
        screenshot: attaching ? screenshotField(edited) : null,
      });
      setSent(true);
    });
  const choosePicture = async (file: File) => {
    try {
      const chosen = await readPicture(file);
      // The editor starts afresh, so nothing of the earlier picture is sent.
      setEdited('');
      setPicture(chosen);
      setAttach(true);
      setPictureError('');
    } catch (failure) {
      setPictureError(errorText(failure));
    }
  };

  return (
    <DialogFrame labelledBy={headingId} className="report-dialog">
      <div className="report-dialog__head">
        <h2 id={headingId}>Report an issue</h2>
        <button type="button" className="button" onClick={onClose}>
          Close
        </button>
      </div>
      {sent ? (
        <MessageLine ok="Sent. You can follow the reply in Support." />
      ) : (
        <form
          className="report-dialog__form"
          onSubmit={(event) => {
            event.preventDefault();
            void send();
          }}
        >
          <fieldset className="report-dialog__kinds">
            <legend className="field__label">Type</legend>
            {feedbackKinds.map(({ key, label }) => (
              <label key={key} className="report-dialog__kind">
                <input
                  type="radio"
                  name="type"
                  value={key}
                  checked={kind === key}
                  onChange={() => {
                    setKind(key);
                  }}
                />
                {label}
              </label>
            ))}
          </fieldset>
          <label className="field">
            <span className="field__label">Subject</span>
            <input
              ref={subjectField}
              className="field__control"
              required
              maxLength={150}
              value={subject}
              onChange={(event) => {
                setSubject(event.currentTarget.value);
              }}
            />
          </label>
          <label className="field">
            <span className="field__label">What happened, or what should be better?</span>
            <textarea
              className="field__control"
              required
              maxLength={4000}
              rows={3}
              value={message}
              onChange={(event) => {
                setMessage(event.currentTarget.value);
              }}
            />
          </label>
          <div className="report-dialog__picture-row">
            <label className="report-dialog__attach">
              <input
                type="checkbox"
                checked={attaching}
                disabled={picture === null}
                onChange={(event) => {
                  // Without the editor its marks are gone, and so is the picture it gave.
                  setAttach(event.currentTarget.checked);
                  setEdited('');
                }}
              />{' '}
              Attach screenshot
            </label>
            <button
              type="button"
              className="button"
              onClick={() => {
                fileInput.current?.click();
              }}
            >
              Use another picture
            </button>
            <input
              ref={fileInput}
              type="file"
              accept="image/png,image/jpeg"
              hidden
              onChange={(event) => {
                const file = event.currentTarget.files?.[0];
                // The same file may be chosen again after the marks on it were undone.
                event.currentTarget.value = '';
                if (file !== undefined) void choosePicture(file);
              }}
            />
          </div>
          <MessageLine error={pictureError} />
          {picture === null && (
            <p className="muted">The page could not be captured; you can add a picture.</p>
          )}
          {attaching && (
            <>
              <AnnotationEditor picture={picture} onChange={setEdited} />
              <p className="muted report-dialog__privacy">
                Use “Hide” to cover anything private. Only you and the support team can see the
                picture.
              </p>
            </>
          )}
          <MessageLine error={error} />
          <div className="report-dialog__actions">
            <button type="submit" className="button button--primary" disabled={busy}>
              {busy ? 'Sending...' : 'Send report'}
            </button>
          </div>
        </form>
      )}
    </DialogFrame>
  );
}

import { useEffect, useId, useRef, type KeyboardEvent } from 'react';
import { DialogFrame } from './DialogFrame';
import './blocks.css';

/** The props of {@link ConfirmPrompt}. */
export interface ConfirmPromptProps {
  title: string;
  message: string;
  confirmLabel: string;
  /** Colours the confirm button as a destructive action. */
  danger: boolean;
  onAnswer: (yes: boolean) => void;
}

/**
 * A modal question with "Cancel" and a confirm button. Focus starts on the confirm button and
 * Tab moves only between the two; Escape answers no, even when focus has somehow left the box.
 */
export function ConfirmPrompt({
  title,
  message,
  confirmLabel,
  danger,
  onAnswer,
}: ConfirmPromptProps) {
  const titleId = useId();
  const messageId = useId();
  const box = useRef<HTMLDivElement>(null);
  const cancel = useRef<HTMLButtonElement>(null);
  const confirm = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    confirm.current?.focus();
  }, []);

  useEffect(() => {
    // Keys pressed inside the box are answered by its own handler.
    const escapeOutside = (event: globalThis.KeyboardEvent) => {
      const inside = event.target instanceof Node && box.current?.contains(event.target) === true;
      if (event.key === 'Escape' && !inside) onAnswer(false);
    };
    document.addEventListener('keydown', escapeOutside);
    return () => {
      document.removeEventListener('keydown', escapeOutside);
    };
  }, [onAnswer]);

  function onKeyDown(event: KeyboardEvent) {
    if (event.key === 'Escape') {
      // Whatever stands below the prompt must not take this Escape as its own.
      event.stopPropagation();
      onAnswer(false);
    } else if (event.key === 'Tab') {
      event.preventDefault();
      const next = document.activeElement === confirm.current ? cancel : confirm;
      next.current?.focus();
    }
  }

  return (
    <DialogFrame
      ref={box}
      role="alertdialog"
      labelledBy={titleId}
      describedBy={messageId}
      onKeyDown={onKeyDown}
    >
      <h2 id={titleId}>{title}</h2>
      <p id={messageId} className="confirm-prompt__message">
        {message}
      </p>
      <div className="confirm-prompt__buttons">
        <button
          ref={cancel}
          type="button"
          className="button"
          onClick={() => {
            onAnswer(false);
          }}
        >
          Cancel
        </button>
        <button
          ref={confirm}
          type="button"
          className={danger ? 'button button--danger' : 'button button--primary'}
          onClick={() => {
            onAnswer(true);
          }}
        >
          {confirmLabel}
        </button>
      </div>
    </DialogFrame>
  );
}

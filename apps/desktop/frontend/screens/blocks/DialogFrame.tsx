import type { KeyboardEventHandler, ReactNode, Ref } from 'react';
import './blocks.css';

/** How a dialog is named: by a text of its own, or by the id of a heading inside it. */
type DialogName = { label: string; labelledBy?: never } | { labelledBy: string; label?: never };

/** The props of {@link DialogFrame}. */
export type DialogFrameProps = DialogName & {
  /** "alertdialog" for questions and failures. */
  role?: 'dialog' | 'alertdialog';
  /** The id of the text that describes the dialog, read after its name. */
  describedBy?: string;
  /** A class for the dimmed layer, for a dialog that stands in another layer or looks its own way. */
  className?: string;
  /** The box, for an owner that moves focus into it or asks what lies inside it. */
  ref?: Ref<HTMLDivElement>;
  /** Keys pressed anywhere inside the box. */
  onKeyDown?: KeyboardEventHandler<HTMLDivElement>;
  children: ReactNode;
};

/**
 * A modal box centred over a dimmed window. It closes only when its owner stops drawing it, so
 * its content supplies every button, and its owner decides where focus goes.
 */
export function DialogFrame({
  label,
  labelledBy,
  role = 'dialog',
  describedBy,
  className,
  ref,
  onKeyDown,
  children,
}: DialogFrameProps) {
  return (
    <div className={className === undefined ? 'dialog-frame' : `dialog-frame ${className}`}>
      <div
        ref={ref}
        className="dialog-frame__box"
        role={role}
        aria-modal="true"
        aria-label={label}
        aria-labelledby={labelledBy}
        aria-describedby={describedBy}
        onKeyDown={onKeyDown}
      >
        {children}
      </div>
    </div>
  );
}

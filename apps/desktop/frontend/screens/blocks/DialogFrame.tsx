import type { ReactNode } from 'react';
import './blocks.css';

/** The props of {@link DialogFrame}. */
export interface DialogFrameProps {
  label: string;
  /** "alertdialog" for questions and failures. */
  role?: 'dialog' | 'alertdialog';
  children: ReactNode;
}

/**
 * A modal box centred over a dimmed window. It closes only when its owner stops drawing it, so
 * its content supplies every button.
 */
export function DialogFrame({ label, role = 'dialog', children }: DialogFrameProps) {
  return (
    <div className="dialog-frame">
      <div className="dialog-frame__box" role={role} aria-modal="true" aria-label={label}>
        {children}
      </div>
    </div>
  );
}

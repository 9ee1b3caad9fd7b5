import { createRoot } from 'react-dom/client';
import { ConfirmPrompt } from './ConfirmPrompt';
import './blocks.css';

/** The question {@link askConfirmation} puts. */
export interface ConfirmationOptions {
  title: string;
  message: string;
  /** "OK" when not given. */
  confirmLabel?: string;
  danger?: boolean;
}

/**
 * Asks a yes-or-no question in a layer of its own above everything else, so any code can ask
 * and wait, whatever page is shown. The layer goes away once answered and focus returns to where
 * it was.
 */
export function askConfirmation({
  title,
  message,
  confirmLabel = 'OK',
  danger = false,
}: ConfirmationOptions): Promise<boolean> {
  const layer = document.createElement('div');
  layer.className = 'confirm-layer';
  document.body.append(layer);
  const root = createRoot(layer);
  const focusedBefore = document.activeElement;

  return new Promise((resolve) => {
    let answered = false;
    const answer = (yes: boolean) => {
      if (answered) return;
      answered = true;
      root.unmount();
      layer.remove();
      if (focusedBefore instanceof HTMLElement) focusedBefore.focus();
      resolve(yes);
    };
    root.render(
      <ConfirmPrompt
        title={title}
        message={message}
        confirmLabel={confirmLabel}
        danger={danger}
        onAnswer={answer}
      />,
    );
  });
}

import type { ReactNode } from 'react';
import './panels.css';

/** The props of {@link SessionPanel}. */
export interface SessionPanelProps {
  /** The card's accessible name, such as "File transfer". */
  label: string;
  title: string;
  /** What the card says under its title. */
  children?: ReactNode;
  /** The card's buttons, in reading order; the last one stands at the right. */
  actions: ReactNode;
}

/** A small card of a running session: a title, what it concerns, and its buttons. */
export function SessionPanel({ label, title, children, actions }: SessionPanelProps) {
  return (
    <section className="session-panel" aria-label={label}>
      <h2 className="session-panel__title">{title}</h2>
      {children}
      <div className="session-panel__actions">{actions}</div>
    </section>
  );
}

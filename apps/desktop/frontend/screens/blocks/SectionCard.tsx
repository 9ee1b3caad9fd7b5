import { useId, type ReactNode } from 'react';
import './blocks.css';

/** The props of {@link SectionCard}. */
export interface SectionCardProps {
  title: string;
  /** Shown at the right of the heading's row, such as a link to the whole list. */
  actions?: ReactNode;
  children: ReactNode;
}

/** A bordered box named by its section heading. */
export function SectionCard({ title, actions, children }: SectionCardProps) {
  const headingId = useId();
  return (
    <section className="section-card" aria-labelledby={headingId}>
      <div className="section-card__head">
        <h2 id={headingId} className="section-card__title">
          {title}
        </h2>
        {actions}
      </div>
      {children}
    </section>
  );
}

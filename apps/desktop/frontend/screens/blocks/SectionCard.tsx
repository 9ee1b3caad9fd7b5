import { useId, type ReactNode } from 'react';
import './blocks.css';

/** The props of {@link SectionCard}. */
export interface SectionCardProps {
  title: string;
  children: ReactNode;
}

/** A bordered box named by its section heading. */
export function SectionCard({ title, children }: SectionCardProps) {
  const headingId = useId();
  return (
    <section className="section-card" aria-labelledby={headingId}>
      <h2 id={headingId} className="section-card__title">
        {title}
      </h2>
      {children}
    </section>
  );
}

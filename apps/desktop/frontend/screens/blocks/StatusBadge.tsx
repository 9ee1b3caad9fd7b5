import type { Tone } from './statusTone';
import './blocks.css';

/** The props of {@link StatusBadge}. */
export interface StatusBadgeProps {
  tone?: Tone;
  text: string;
}

/** A small pill: a dot in the text's colour, then the text. */
export function StatusBadge({ tone = 'grey', text }: StatusBadgeProps) {
  return (
    <span className={`status-badge status-badge--${tone}`}>
      <span className="status-badge__dot" aria-hidden="true" />
      {text}
    </span>
  );
}

import { useEffect, useEffectEvent } from 'react';
import { useCountdown } from './useCountdown';

/** The ring's geometry in its 100-unit square. */
const radius = 44;
const circumference = 2 * Math.PI * radius;

/** The props of {@link WaitCountdown}. */
export interface WaitCountdownProps {
  readonly seconds: number;
  /** The person uses Corvane as a guest, who can sign in to skip the wait. */
  readonly guest: boolean;
  readonly onDone: () => void;
  readonly onCancel: () => void;
  /** Opens the sign-in overlay; the countdown goes on beneath it. */
  readonly onSignIn: () => void;
}

/**
 * A free plan's waiting period: a ring that fills as the seconds pass, then `onDone` once, at
 * once for a wait of none.
 */
export function WaitCountdown({ seconds, guest, onDone, onCancel, onSignIn }: WaitCountdownProps) {
  const left = useCountdown(seconds);
  const finish = useEffectEvent(onDone);
  const done = left === 0;
  useEffect(() => {
    if (done) finish();
  }, [done]);

  const elapsed = seconds > 0 ? (seconds - left) / seconds : 1;

  return (
    <section className="section-card gate-card" aria-label="Free access waiting period">
      <h2 className="small-heading">Free access waiting period</h2>
      <div className="wait-ring" role="timer" aria-label={`${String(left)} seconds left`}>
        <svg viewBox="0 0 100 100" aria-hidden="true">
          <circle className="wait-ring__track" cx="50" cy="50" r={radius} strokeWidth="8" />
          <circle
            className="wait-ring__arc"
            cx="50"
            cy="50"
            r={radius}
            strokeWidth="8"
            strokeDasharray={circumference}
            strokeDashoffset={circumference * (1 - elapsed)}
            transform="rotate(-90 50 50)"
          />
        </svg>
        <span className="wait-ring__counter" aria-hidden="true">
          {left}
        </span>
      </div>
      <p className="gate-card__line">{`Your connection starts in ${String(left)} seconds`}</p>
      <p className="muted gate-card__note">
        {guest
          ? "You have used today's free guest minutes. Log in or create a free account and you will not have to wait."
          : 'Your free plan has a short waiting period before new connections.'}
      </p>
      <div className="gate-card__actions">
        <button type="button" className="button" onClick={onCancel}>
          Cancel
        </button>
        {guest && (
          <button type="button" className="button button--primary" onClick={onSignIn}>
            Log in, skip the wait
          </button>
        )}
      </div>
    </section>
  );
}

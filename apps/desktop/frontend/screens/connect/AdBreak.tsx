import { useEffect, useEffectEvent, useState } from 'react';
import { useCountdown } from './useCountdown';
import { errorText } from '../../services/apiClient';
import type { AdvertisementBreak } from '../../services/records';
import { MessageLine } from '../blocks/MessageLine';

/** The props of {@link AdBreak}. */
export interface AdBreakProps {
  readonly advertisement: AdvertisementBreak;
  /** Tells the service the break was watched to its end. */
  readonly complete: () => Promise<unknown>;
  readonly onDone: () => void;
  readonly onCancel: () => void;
}

/**
 * An advertisement break before a guest's connection: shown a second longer than it lasts, then
 * reported as watched; `onDone` follows once the service has taken the report. A report that
 * fails stays on show with its error, and is not tried again.
 */
export function AdBreak({ advertisement, complete, onDone, onCancel }: AdBreakProps) {
  const left = useCountdown(advertisement.seconds + 1);
  const [error, setError] = useState('');
  const report = useEffectEvent(complete);
  const finish = useEffectEvent(onDone);
  const over = left === 0;
  useEffect(() => {
    if (!over) return undefined;
    // Reported once, when the counter reaches 0: it moves no further.
    let live = true;
    report().then(
      () => {
        if (live) finish();
      },
      (failure: unknown) => {
        if (live) setError(errorText(failure));
      },
    );
    return () => {
      live = false;
    };
  }, [over]);

  const { title, body, imageUrl } = advertisement;
  return (
    <section className="section-card gate-card" aria-label="Advertisement">
      <h2 className="small-heading">Advertisement</h2>
      <MessageLine error={error} />
      <h3 className="ad-break__title">{title}</h3>
      <p className="ad-break__body">{body}</p>
      {imageUrl !== undefined && imageUrl !== null && imageUrl !== '' && (
        <img className="ad-break__image" src={imageUrl} alt="" referrerPolicy="no-referrer" />
      )}
      <p className="muted gate-card__note">
        {`Continuing in ${String(left)} s. A free account removes advertisement breaks.`}
      </p>
      <div className="gate-card__actions">
        <button type="button" className="button" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </section>
  );
}

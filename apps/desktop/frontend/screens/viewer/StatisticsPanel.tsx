import type { LinkStats } from '../../session/peerLink';
import type { PictureSize } from '../../session/pictureMapping';

/** The props of {@link StatisticsPanel}. */
export interface StatisticsPanelProps {
  /** The last reading of the link; null before the first. */
  readonly statistics: LinkStats | null;
  readonly picture: PictureSize | null;
}

const none = '—';

/** The link's figures while the person wants to see them. */
export function StatisticsPanel({ statistics, picture }: StatisticsPanelProps) {
  const rttMs = statistics?.rttMs ?? null;
  const rows: readonly (readonly [string, string])[] = [
    ['Received', statistics === null ? none : `${String(statistics.kbps)} Kbps`],
    ['Round trip', rttMs === null ? none : `${String(rttMs)} ms`],
    ['Picture', picture === null ? none : `${String(picture.width)} × ${String(picture.height)}`],
  ];
  return (
    <section className="viewer-statistics" aria-label="Connection statistics">
      <dl>
        {rows.map(([name, value]) => (
          <div key={name} className="viewer-statistics__row">
            <dt>{name}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
    </section>
  );
}

import { apiClient } from '../../services/application';
import { sessions } from '../../services/resources';
import { SectionCard } from '../blocks/SectionCard';
import { MessageLine } from '../blocks/MessageLine';
import { StatusBadge } from '../blocks/StatusBadge';
import { localDateTime } from '../blocks/tableRules';
import { useDataLoader } from '../blocks/useDataLoader';
import type { Go } from '../navigation';
import { sessionDirection, sessionDuration, sessionMode, sessionResult } from './sessionSummary';

/** How many of the latest sessions Home shows; the recent sessions page has them all. */
const shownSessions = 5;

const headers = ['Direction', 'Started', 'Duration', 'Mode', 'Result'];

interface RecentSessionsSectionProps {
  /** The current user, who was the viewer of an outgoing session. */
  readonly userId: string;
  readonly go: Go;
}

/** The latest sessions in and out, with how each went. */
export function RecentSessionsSection({ userId, go }: RecentSessionsSectionProps) {
  const { data, error } = useDataLoader(() => sessions.latest(apiClient, shownSessions), []);
  return (
    <SectionCard
      title="Recent sessions"
      actions={
        <button
          type="button"
          className="button button--text"
          onClick={() => {
            go('Recent Sessions');
          }}
        >
          See all
        </button>
      }
    >
      <MessageLine error={error} />
      {data?.items.length === 0 ? (
        <p className="muted">No sessions yet.</p>
      ) : (
        <div className="record-table home-sessions">
          <table className="record-table__table">
            <thead>
              <tr>
                {headers.map((header) => (
                  <th key={header} scope="col">
                    {header}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {data?.items.map((session) => (
                <tr key={session.id}>
                  <td>{sessionDirection(session, userId)}</td>
                  <td>{localDateTime(session.createdAtUtc)}</td>
                  <td className="home-sessions__duration">{sessionDuration(session)}</td>
                  <td>{sessionMode(session)}</td>
                  <td>
                    <StatusBadge {...sessionResult(session)} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </SectionCard>
  );
}

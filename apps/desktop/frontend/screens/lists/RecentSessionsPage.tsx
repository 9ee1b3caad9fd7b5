import type { Session } from '../../services/records';
import { ResourceListPage } from '../blocks/ResourceListPage';

/** Past and current sessions in both directions, newest first as the service lists them. */
export function RecentSessionsPage() {
  return (
    <div className="page">
      <ResourceListPage<Session & Record<string, unknown>>
        title="Recent connections"
        path="/sessions"
        columns={['createdAtUtc', 'status', 'granted', 'startedAtUtc', 'endedAtUtc', 'endReason']}
      />
    </div>
  );
}

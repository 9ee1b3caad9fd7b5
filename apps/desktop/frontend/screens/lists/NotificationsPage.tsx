import { apiClient } from '../../services/application';
import type { Notification } from '../../services/records';
import { notifications } from '../../services/resources';
import { ResourceListPage } from '../blocks/ResourceListPage';
import { isBlank } from '../blocks/tableRules';

/** What the service had to tell the user; an unread one can be marked read. */
export function NotificationsPage() {
  return (
    <div className="page">
      <ResourceListPage<Notification & Record<string, unknown>>
        title="Notifications"
        path="/notifications"
        columns={['title', 'body', 'createdAtUtc', 'readAtUtc']}
        rowActions={(row, run) =>
          isBlank(row.readAtUtc) && (
            <button
              type="button"
              className="button"
              onClick={() => void run(() => notifications.markRead(apiClient, row.id))}
            >
              Mark read
            </button>
          )
        }
      />
    </div>
  );
}

import { apiClient } from '../../services/application';
import { blocks } from '../../services/resources';
import { MessageLine } from '../blocks/MessageLine';
import { SectionCard } from '../blocks/SectionCard';
import { useActionRunner } from '../blocks/useActionRunner';
import { useDataLoader } from '../blocks/useDataLoader';

/** A day as people in Britain write it: 03/01/2027. */
const britishDate = new Intl.DateTimeFormat('en-GB', {
  day: '2-digit',
  month: '2-digit',
  year: 'numeric',
});

/** The people this user has blocked from asking, each with the way to let them ask again. */
export function BlockedPeopleCard() {
  const { data, error: loadError, reload } = useDataLoader(() => blocks.list(apiClient), []);
  const { run, error: actionError, busy } = useActionRunner(reload);

  return (
    <SectionCard title="Blocked people">
      <MessageLine error={loadError || actionError} />
      {data?.length === 0 && (
        <p className="muted">
          Nobody is blocked. Use “Block” on a connection request to stop someone from asking again.
        </p>
      )}
      {data !== undefined && data.length > 0 && (
        <ul className="settings-blocks">
          {data.map((block) => (
            <li key={block.id} className="settings-blocks__line">
              <span>
                <strong>{block.label}</strong>{' '}
                <span className="muted">
                  since {britishDate.format(new Date(block.createdAtUtc))}
                </span>
              </span>
              <button
                type="button"
                className="button"
                aria-label={`Unblock ${block.label}`}
                disabled={busy}
                onClick={() => void run(() => blocks.remove(apiClient, block.id))}
              >
                Unblock
              </button>
            </li>
          ))}
        </ul>
      )}
    </SectionCard>
  );
}

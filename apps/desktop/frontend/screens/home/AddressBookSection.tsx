import { useId } from 'react';
import { apiClient } from '../../services/application';
import type { PendingConnection } from '../../services/appStore';
import { contacts } from '../../services/resources';
import { formatDeviceId } from '../blocks/formatDeviceId';
import { MessageLine } from '../blocks/MessageLine';
import { SectionCard } from '../blocks/SectionCard';
import { useDataLoader } from '../blocks/useDataLoader';
import type { Go } from '../navigation';

/** How many saved devices Home shows; the address book page has them all. */
const shownContacts = 3;

interface AddressBookSectionProps {
  readonly go: Go;
  readonly onConnect: (request: PendingConnection) => void;
}

/** The first few saved devices, each with a button that asks to view it. */
export function AddressBookSection({ go, onConnect }: AddressBookSectionProps) {
  const { data, error } = useDataLoader(() => contacts.list(apiClient), []);
  const namePrefix = useId();
  return (
    <SectionCard
      title="Address book"
      actions={
        <button
          type="button"
          className="button button--text"
          onClick={() => {
            go('Address Book');
          }}
        >
          View address book
        </button>
      }
    >
      <MessageLine error={error} />
      {data?.length === 0 && <p className="muted">No saved devices yet.</p>}
      {data !== undefined && data.length > 0 && (
        <ul className="home-tiles">
          {data.slice(0, shownContacts).map(({ id, name, devicePublicId }) => (
            <li key={id} className="home-tile">
              <span id={`${namePrefix}-${id}`} className="home-tile__name">
                {name}
              </span>
              <span className="home-tile__id">{formatDeviceId(devicePublicId)}</span>
              <button
                type="button"
                className="button home-tile__action"
                aria-describedby={`${namePrefix}-${id}`}
                onClick={() => {
                  onConnect({ target: devicePublicId, control: false, name });
                }}
              >
                Connect
              </button>
            </li>
          ))}
        </ul>
      )}
    </SectionCard>
  );
}

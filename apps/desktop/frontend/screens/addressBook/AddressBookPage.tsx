import { useState } from 'react';
import { apiClient } from '../../services/application';
import { normalizeDeviceId } from '../../services/deviceIds';
import type { Contact } from '../../services/records';
import { contacts } from '../../services/resources';
import { formatDeviceId } from '../blocks/formatDeviceId';
import { Icon } from '../blocks/Icon';
import { MessageLine } from '../blocks/MessageLine';
import { PageHeader } from '../blocks/PageHeader';
import { useActionRunner } from '../blocks/useActionRunner';
import { useDataLoader } from '../blocks/useDataLoader';
import { useAskToConnect } from '../connect/askToConnect';
import type { Go } from '../navigation';
import { AddContactDialog, type ContactFields } from './AddContactDialog';
import { contactMatches } from './contactRules';
import { RemoveContactDialog } from './RemoveContactDialog';
import './addressBook.css';

const noFields: ContactFields = { name: '', id: '' };

/** "1 device", "2 devices". */
function deviceCount(count: number): string {
  return `${String(count)} ${count === 1 ? 'device' : 'devices'}`;
}

/**
 * The remote devices the user keeps by name, to connect to with one click. The add dialog's
 * fields keep what was typed for as long as the page lives; the two dialogs share one error line.
 */
export function AddressBookPage({ go }: { readonly go: Go }) {
  const { data, error: loadError, reload } = useDataLoader(() => contacts.list(apiClient), []);
  const change = useActionRunner(reload);
  const askToConnect = useAskToConnect(go);
  const [search, setSearch] = useState('');
  const [adding, setAdding] = useState(false);
  const [fields, setFields] = useState(noFields);
  const [removing, setRemoving] = useState<Contact>();

  const shown = data?.filter((contact) => contactMatches(contact, search)) ?? [];
  const emptyText =
    data === undefined
      ? 'Loading...'
      : data.length === 0
        ? 'No saved devices yet.'
        : 'Nothing matches your search.';

  return (
    <div className="page address-book">
      <PageHeader
        title="Address book"
        subtitle={data === undefined ? undefined : deviceCount(data.length)}
        actions={
          <button
            type="button"
            className="button button--primary"
            onClick={() => {
              change.clearError();
              setAdding(true);
            }}
          >
            <Icon name="plus" />
            Add device
          </button>
        }
      />
      <label className="address-book__search">
        <Icon name="search" />
        <input
          type="search"
          className="field__control"
          placeholder="Search by name or ID"
          aria-label="Search address book"
          value={search}
          onChange={(event) => {
            setSearch(event.currentTarget.value);
          }}
        />
      </label>
      <MessageLine error={loadError} />
      <div className="resource-list__box">
        {shown.length === 0 ? (
          <p className="record-table__empty muted">{emptyText}</p>
        ) : (
          <div className="record-table">
            <table className="record-table__table">
              <thead>
                <tr>
                  <th scope="col">Device</th>
                  <th scope="col">Corvane ID</th>
                  <th />
                </tr>
              </thead>
              <tbody>
                {shown.map((contact) => (
                  <tr key={contact.id}>
                    <td className="address-book__name">{contact.name}</td>
                    <td className="machine-text">{formatDeviceId(contact.devicePublicId)}</td>
                    <td className="record-table__actions">
                      <div className="address-book__actions">
                        <button
                          type="button"
                          className="button button--text button--danger"
                          aria-label={`Remove ${contact.name}`}
                          onClick={() => {
                            change.clearError();
                            setRemoving(contact);
                          }}
                        >
                          Remove
                        </button>
                        <button
                          type="button"
                          className="button button--primary"
                          onClick={() => {
                            askToConnect({
                              target: contact.devicePublicId,
                              control: false,
                              name: contact.name,
                            });
                          }}
                        >
                          Connect
                        </button>
                      </div>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </div>
      {adding && (
        <AddContactDialog
          fields={fields}
          onChange={setFields}
          error={change.error}
          busy={change.busy}
          onCancel={() => {
            setAdding(false);
          }}
          onSave={() =>
            void change.run(async () => {
              await contacts.add(apiClient, {
                name: fields.name,
                devicePublicId: normalizeDeviceId(fields.id),
              });
              setAdding(false);
              setFields(noFields);
            })
          }
        />
      )}
      {removing !== undefined && (
        <RemoveContactDialog
          contact={removing}
          error={change.error}
          busy={change.busy}
          onCancel={() => {
            setRemoving(undefined);
          }}
          onRemove={() =>
            void change.run(async () => {
              await contacts.remove(apiClient, removing.id);
              setRemoving(undefined);
            })
          }
        />
      )}
    </div>
  );
}

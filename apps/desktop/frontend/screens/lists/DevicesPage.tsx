import { apiClient } from '../../services/application';
import type { Device } from '../../services/records';
import { devices } from '../../services/resources';
import { askConfirmation } from '../blocks/askConfirmation';
import { ResourceListPage } from '../blocks/ResourceListPage';
import type { ActionRunner } from '../blocks/useActionRunner';

/** Removes the device `id` through `run` once the user has confirmed it. */
async function removeOnceConfirmed(id: string, run: ActionRunner['run']): Promise<void> {
  const confirmed = await askConfirmation({
    title: 'Remove this device?',
    message: 'Its running sessions end immediately.',
    confirmLabel: 'Remove',
    danger: true,
  });
  if (confirmed) await run(() => devices.remove(apiClient, id));
}

/** The computers registered to the account; every one but this computer can be removed. */
export function DevicesPage({ device }: { readonly device: Device }) {
  return (
    <div className="page">
      <ResourceListPage<Device & Record<string, unknown>>
        title="My devices"
        path="/devices"
        columns={['name', 'publicId', 'platform', 'lastSeenAtUtc']}
        rowActions={(row, run) =>
          row.id !== device.id && (
            <button
              type="button"
              className="button button--text button--danger"
              onClick={() => void removeOnceConfirmed(row.id, run)}
            >
              Remove
            </button>
          )
        }
      />
    </div>
  );
}

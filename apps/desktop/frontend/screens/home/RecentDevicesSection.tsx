import { apiClient } from '../../services/application';
import type { PendingConnection } from '../../services/appStore';
import { sessions } from '../../services/resources';
import { formatDeviceId } from '../blocks/formatDeviceId';
import { SectionCard } from '../blocks/SectionCard';
import { localDateTime } from '../blocks/tableRules';
import { useDataLoader } from '../blocks/useDataLoader';

/**
 * The devices this user viewed lately, each a button that asks to view it again. Nothing is shown
 * while there are none, nor when they cannot be read: the section is a shortcut only.
 */
export function RecentDevicesSection({
  onConnect,
}: {
  readonly onConnect: (request: PendingConnection) => void;
}) {
  // Home loads once, so a failed load leaves no data to show.
  const { data } = useDataLoader(() => sessions.recentDevices(apiClient), []);
  if (data === undefined || data.length === 0) return null;
  return (
    <SectionCard title="Recent devices">
      <ul className="home-tiles">
        {data.map(({ publicId, name, lastAtUtc }) => (
          <li key={publicId}>
            <button
              type="button"
              className="home-tile home-tile--button"
              aria-label={`Connect to ${name}`}
              onClick={() => {
                onConnect({ target: publicId, control: false, name });
              }}
            >
              <span className="home-tile__name">{name}</span>
              <span className="home-tile__id">{formatDeviceId(publicId)}</span>
              <span className="home-tile__line">
                Last connected <span className="home-tile__time">{localDateTime(lastAtUtc)}</span>
              </span>
            </button>
          </li>
        ))}
      </ul>
    </SectionCard>
  );
}

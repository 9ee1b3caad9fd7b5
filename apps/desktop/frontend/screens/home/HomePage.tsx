import { isShell } from '../../services/application';
import type { Device, User } from '../../services/records';
import { MessageLine } from '../blocks/MessageLine';
import { PageHeader } from '../blocks/PageHeader';
import { useAskToConnect } from '../connect/askToConnect';
import { ConnectForm } from '../connect/ConnectForm';
import type { Go } from '../navigation';
import { AddressBookSection } from './AddressBookSection';
import { DeviceCard } from './DeviceCard';
import { greetingHeading } from './greeting';
import { GuestBanner } from './GuestBanner';
import { RecentDevicesSection } from './RecentDevicesSection';
import { RecentSessionsSection } from './RecentSessionsSection';
import './home.css';

interface HomePageProps {
  readonly user: User;
  readonly device: Device;
  /** Whether the hub connection is up. */
  readonly online: boolean;
  readonly go: Go;
}

/**
 * Where the shell opens: this computer's ID to read out, a form and short lists to reach another
 * computer from. A connection asked for here is left for the remote access page, which makes it.
 */
export function HomePage({ user, device, online, go }: HomePageProps) {
  const connect = useAskToConnect(go);

  return (
    <div className="page home-page">
      <PageHeader
        title={greetingHeading(user, new Date().getHours())}
        subtitle="Connect to a device or share your ID so someone can help you."
      />
      {!isShell && (
        <MessageLine error="Running in a browser: screen viewing works, remote control needs the desktop app." />
      )}
      {user.isGuest && <GuestBanner />}
      <div className="home-page__cards">
        <DeviceCard device={device} online={online} />
        <div className="section-card">
          <ConnectForm
            onConnect={(target, control) => {
              connect({ target, control });
            }}
          />
        </div>
      </div>
      <RecentDevicesSection onConnect={connect} />
      <AddressBookSection go={go} onConnect={connect} />
      <RecentSessionsSection userId={user.id} go={go} />
    </div>
  );
}

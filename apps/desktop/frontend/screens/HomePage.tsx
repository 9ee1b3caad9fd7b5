import { formatDeviceId } from './blocks/formatDeviceId';
import { PageHeader } from './blocks/PageHeader';
import { SectionCard } from './blocks/SectionCard';
import type { Go } from './navigation';
import type { Device, User } from '../services/records';

interface HomePageProps {
  readonly user: User;
  readonly device: Device;
  readonly online: boolean;
  readonly go: Go;
}

/** Where the shell opens: this computer's ID to read out, and its presence. */
export function HomePage({ user, device, online }: HomePageProps) {
  return (
    <div className="page">
      <PageHeader title="Home" subtitle={`Signed in as ${user.displayName}`} />
      <SectionCard title="This device">
        <p className={online ? 'presence presence--online' : 'presence'}>
          <span aria-hidden="true">●</span> {online ? 'Online' : 'Offline'}
        </p>
        <p className="muted">Your Corvane ID</p>
        <p className="machine-text home-page__id">{formatDeviceId(device.publicId)}</p>
        <p className="muted">{device.name}</p>
      </SectionCard>
    </div>
  );
}

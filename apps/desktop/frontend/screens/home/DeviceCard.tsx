import { useId } from 'react';
import type { Device } from '../../services/records';
import { formatDeviceId } from '../blocks/formatDeviceId';
import { CopyIdButton } from './CopyIdButton';

interface DeviceCardProps {
  readonly device: Device;
  /** Whether the hub connection is up, so that others can reach this computer. */
  readonly online: boolean;
}

/** This computer's ID to read out to the person who helps, and whether it can be reached. */
export function DeviceCard({ device, online }: DeviceCardProps) {
  const headingId = useId();
  return (
    <section className="section-card" aria-labelledby={headingId}>
      <div className="home-card__head">
        <h2 id={headingId} className="small-heading">
          This device
        </h2>
        <span className={online ? 'home-presence home-presence--online' : 'home-presence'}>
          <span aria-hidden="true">●</span> {online ? 'Online' : 'Offline'}
        </span>
      </div>
      <div className="home-card__id">
        <p className="muted">Your Corvane ID</p>
        <div className="home-card__id-row">
          <p className="machine-text home-card__id-digits">{formatDeviceId(device.publicId)}</p>
          <CopyIdButton publicId={device.publicId} />
        </div>
      </div>
      <p className="muted">
        Share it only with someone you trust. Nothing connects without your approval.
      </p>
      <p className="home-card__device-name">{device.name}</p>
    </section>
  );
}

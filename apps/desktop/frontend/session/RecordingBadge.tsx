import type { ExtrasChannel } from './extrasChannel';
import { useObservedState } from './useObservedState';
import './recordingBadge.css';

/** The props of {@link RecordingBadge}. */
export interface RecordingBadgeProps {
  channel: ExtrasChannel;
}

/** A red pill while the other side records the session; nothing otherwise. */
export function RecordingBadge({ channel }: RecordingBadgeProps) {
  const { recording } = useObservedState(channel);
  if (!recording) return null;
  return (
    <p role="status" className="recording-badge">
      ● They are recording
    </p>
  );
}

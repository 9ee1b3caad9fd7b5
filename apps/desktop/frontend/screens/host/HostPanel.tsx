import { useEffect, useState } from 'react';
import { hasPermission } from '../../services/permissions';
import { ClipboardPanel } from '../../session/ClipboardPanel';
import type { HostSession } from '../../session/hostSession';
import type { LinkStats } from '../../session/peerLink';
import { RecordingBadge } from '../../session/RecordingBadge';
import { SendFileButton } from '../../session/SendFileButton';
import { sampleStats } from '../../session/statsSampler';
import { TransferPanel } from '../../session/TransferPanel';
import { Icon } from '../blocks/Icon';
import type { HostedSession } from './hostControl';
import { listToToggles, PermissionToggleTable, type ToggleName } from './permissionToggles';
import './host.css';

/** The props of {@link HostPanel}. */
export interface HostPanelProps {
  readonly active: HostedSession;
  /** The interface runs in the desktop shell, the only place remote input can be applied. */
  readonly isShell: boolean;
  readonly onChange: (toggle: ToggleName, on: boolean) => void;
  readonly onStop: () => void;
  readonly onBlock: () => void;
}

/** The link's latest figures, or null before the first reading. */
function useLinkStats(handle: HostSession): LinkStats | null {
  const [stats, setStats] = useState<LinkStats | null>(null);
  useEffect(() => sampleStats(() => handle.stats(), setStats), [handle]);
  return stats;
}

function statsText(stats: LinkStats | null): string {
  if (stats === null) return 'connecting';
  const rate = `${String(stats.kbps)} Kbps`;
  return stats.rttMs === null ? rate : `${rate}, ${String(stats.rttMs)} ms`;
}

/** Why control granted here may still not act on this screen; undefined when it does. */
function controlWarning(active: HostedSession, isShell: boolean): string | undefined {
  if (!isShell) return 'Control works only in the Corvane Windows app.';
  if (!active.handle.wholeScreen) return 'For control, share the entire screen, not one window.';
  return undefined;
}

/**
 * The bar shown while this screen is shared: who watches, a switch for each permission they
 * asked for (so anything asked can be allowed later, also what was refused at first), the
 * channels' buttons, the link's figures, and the ways to end it. The clipboard and transfer
 * cards stand beside it at the bottom right.
 */
export function HostPanel({ active, isShell, onChange, onStop, onBlock }: HostPanelProps) {
  const { handle } = active;
  const on = listToToggles(active.granted);
  const stats = useLinkStats(handle);
  const warning = on.control ? controlWarning(active, isShell) : undefined;

  return (
    <div className="host-layer">
      <section className="host-panel" aria-label="Shared session">
        <p className="host-panel__who">
          <span className="host-panel__live" aria-hidden="true" />
          {`Your screen is being shared with ${active.who}`}
        </p>
        <div className="host-panel__toggles" role="group" aria-label="Permissions">
          {PermissionToggleTable.map(({ toggle, permission, panelLabel }) => (
            <label key={toggle} className="host-panel__toggle">
              <input
                type="checkbox"
                checked={on[toggle]}
                disabled={
                  !hasPermission(active.requested, permission) ||
                  (toggle === 'sound' && !handle.hasSound)
                }
                onChange={(event) => {
                  onChange(toggle, event.currentTarget.checked);
                }}
              />
              {panelLabel}
            </label>
          ))}
        </div>
        {on.files && <SendFileButton channel={handle.files} />}
        {on.clipboard && (
          <button
            type="button"
            className="button"
            onClick={() => {
              void handle.extras.sendClipboard();
            }}
          >
            Send clipboard
          </button>
        )}
        <RecordingBadge channel={handle.extras} />
        <p className="host-panel__stats">
          <Icon name="stats" />
          {statsText(stats)}
        </p>
        {warning !== undefined && <p className="host-panel__warning">{warning}</p>}
        <div className="host-panel__actions">
          <button type="button" className="button" title="Ctrl+Alt+F4" onClick={onStop}>
            Disconnect
          </button>
          <button type="button" className="button button--danger" onClick={onBlock}>
            Block
          </button>
        </div>
      </section>
      <div className="host-layer__stack">
        <ClipboardPanel channel={handle.extras} />
        <TransferPanel channel={handle.files} />
      </div>
    </div>
  );
}

import { useEffect, useId, useRef, type KeyboardEvent } from 'react';
import { hasPermission } from '../../services/permissions';
import type { Session } from '../../services/records';
import { DialogFrame } from '../blocks/DialogFrame';
import { formatDeviceId } from '../blocks/formatDeviceId';
import { Icon } from '../blocks/Icon';
import { MessageLine } from '../blocks/MessageLine';
import { isPreApproved, whoText } from './hostControl';
import { PermissionToggleTable, type ConsentToggles, type ToggleName } from './permissionToggles';
import './host.css';

/** The props of {@link ConsentDialog}. */
export interface ConsentDialogProps {
  readonly request: Session;
  readonly toggles: ConsentToggles;
  /** The outcome of the last step; shown as an alert when not empty. */
  readonly message: string;
  /** An acceptance is under way, so Accept waits. */
  readonly accepting: boolean;
  readonly onToggle: (toggle: ToggleName, on: boolean) => void;
  readonly onAccept: () => void;
  readonly onDecline: () => void;
  readonly onBlock: () => void;
}

/** The controls Tab moves between, in document order. */
const focusable = 'button:not(:disabled), input:not(:disabled)';

/**
 * The question whether somebody may see this screen, with the switches for what else they may
 * do. Focus starts on Accept and Tab stays inside; Escape does nothing, since refusing someone
 * must be a deliberate press.
 */
export function ConsentDialog({
  request,
  toggles,
  message,
  accepting,
  onToggle,
  onAccept,
  onDecline,
  onBlock,
}: ConsentDialogProps) {
  const titleId = useId();
  const whoId = useId();
  const box = useRef<HTMLDivElement>(null);
  const accept = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    accept.current?.focus();
  }, []);

  useEffect(() => {
    // A click on the dimmed window leaves focus on the page body; Tab from there comes back in.
    const tabFromBody = (event: globalThis.KeyboardEvent) => {
      if (event.key !== 'Tab' || event.target !== document.body) return;
      const inside = [...(box.current?.querySelectorAll<HTMLElement>(focusable) ?? [])];
      const target = event.shiftKey ? inside.at(-1) : inside[0];
      if (target === undefined) return;
      event.preventDefault();
      target.focus();
    };
    document.addEventListener('keydown', tabFromBody);
    return () => {
      document.removeEventListener('keydown', tabFromBody);
    };
  }, []);

  function onKeyDown(event: KeyboardEvent<HTMLDivElement>) {
    if (event.key === 'Escape') {
      // Nothing beneath the dialog may take this Escape as its own either.
      event.stopPropagation();
      event.preventDefault();
      return;
    }
    if (event.key !== 'Tab') return;
    const inside = [...event.currentTarget.querySelectorAll<HTMLElement>(focusable)];
    const first = inside[0];
    const last = inside.at(-1);
    if (first === undefined || last === undefined) return;
    const at = document.activeElement;
    if (event.shiftKey && (at === first || !inside.includes(at as HTMLElement))) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (at === last || !inside.includes(at as HTMLElement))) {
      event.preventDefault();
      first.focus();
    }
  }

  const preApproved = isPreApproved(request);
  const offered = PermissionToggleTable.filter(({ permission }) =>
    hasPermission(request.requested, permission),
  );

  return (
    <DialogFrame
      ref={box}
      role="alertdialog"
      labelledBy={titleId}
      describedBy={whoId}
      className="consent-dialog"
      onKeyDown={onKeyDown}
    >
      <div className="consent-dialog__head">
        <span className="consent-dialog__icon">
          <Icon name="monitor" />
        </span>
        <h2 id={titleId}>Incoming connection</h2>
        {request.isGuest ? (
          <p id={whoId} className="consent-dialog__who consent-dialog__who--guest">
            {whoText(request)}
          </p>
        ) : (
          <p id={whoId} className="consent-dialog__who">
            {`${request.displayName} · ${request.email}`}
          </p>
        )}
      </div>

      {request.viewerPublicId !== '' && (
        <div className="consent-dialog__from">
          <p className="consent-dialog__from-label">From Corvane ID</p>
          <p className="consent-dialog__from-id machine-text">
            {formatDeviceId(request.viewerPublicId)}
          </p>
          {request.viewerDeviceName !== '' && (
            <p className="consent-dialog__from-device">{request.viewerDeviceName}</p>
          )}
        </div>
      )}

      {preApproved ? (
        <p className="consent-dialog__enrolled">
          You enrolled this account for access to this computer.
        </p>
      ) : (
        <fieldset className="consent-dialog__allow">
          <legend className="consent-dialog__allow-title">Allow this person to:</legend>
          <label className="consent-dialog__option">
            <input type="checkbox" checked disabled /> View my screen
          </label>
          {offered.map(({ toggle, consentLabel }) => (
            <label key={toggle} className="consent-dialog__option">
              <input
                type="checkbox"
                checked={toggles[toggle]}
                onChange={(event) => {
                  onToggle(toggle, event.currentTarget.checked);
                }}
              />{' '}
              {consentLabel}
            </label>
          ))}
          {!hasPermission(request.requested, 'Mouse') && (
            <p className="consent-dialog__note">
              They asked to view only, so control cannot be given in this session.
            </p>
          )}
        </fieldset>
      )}

      <div className="consent-dialog__warning">
        <Icon name="alert" />
        <p>
          Only accept if you started this support request or know this person. Corvane staff will
          never call you unexpectedly.
        </p>
      </div>

      <MessageLine error={message} />

      <div className="consent-dialog__buttons">
        <button type="button" className="button" onClick={onDecline}>
          Decline
        </button>
        <button
          ref={accept}
          type="button"
          className="button button--primary"
          disabled={accepting}
          aria-busy={accepting}
          onClick={onAccept}
        >
          {accepting && <span className="consent-dialog__spinner" aria-hidden="true" />}
          Accept
        </button>
      </div>

      <p className="consent-dialog__after">After Accept you choose which screen to share.</p>

      <button
        type="button"
        className="button button--text button--danger consent-dialog__block"
        onClick={onBlock}
      >
        Block this person (they cannot ask again)
      </button>
    </DialogFrame>
  );
}

import { useEffect, useRef } from 'react';
import type { ViewerPhase } from '../../session/viewerScreen';
import { DialogFrame } from '../blocks/DialogFrame';
import { formatDeviceId } from '../blocks/formatDeviceId';
import { Icon } from '../blocks/Icon';
import { StatusBadge } from '../blocks/StatusBadge';
import { countdownText } from './viewerTimes';

/** Where a step of the way to a session stands. */
type StepState = 'done' | 'now' | 'later';

/** The steps of the way to a session, with where each stands while waiting and while connecting. */
const steps: readonly { text: string; waiting: StepState; connecting: StepState }[] = [
  { text: 'Request sent', waiting: 'done', connecting: 'done' },
  { text: 'Waiting for the remote user to accept', waiting: 'now', connecting: 'done' },
  { text: 'Connecting the two computers', waiting: 'later', connecting: 'now' },
  { text: 'Starting session', waiting: 'later', connecting: 'later' },
];

/** What a step's marker means, for those who cannot see it. */
const stateWords: Record<StepState, string> = {
  done: 'done',
  now: 'in progress',
  later: 'to come',
};

/** The props of {@link ConnectingDialog}. */
export interface ConnectingDialogProps {
  readonly displayName: string;
  readonly remoteId: string;
  /** `waiting` or `connecting`: the dialog is gone once the picture shows. */
  readonly phase: ViewerPhase;
  /** The seconds the owner has left to answer. */
  readonly countdown: number;
  readonly onCancel: () => void;
}

/** The request's progress until the remote picture shows, and the way to call it off. */
export function ConnectingDialog({
  displayName,
  remoteId,
  phase,
  countdown,
  onCancel,
}: ConnectingDialogProps) {
  const cancel = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    cancel.current?.focus();
  }, []);
  const waiting = phase === 'waiting';
  const title = `Connecting to ${displayName}`;

  return (
    <DialogFrame label={title} className="connecting-dialog">
      <div className="connecting-dialog__head">
        <span className="connecting-dialog__icon">
          <Icon name="monitor" />
        </span>
        <h2>{title}</h2>
        <p className="machine-text connecting-dialog__id">{formatDeviceId(remoteId)}</p>
        <StatusBadge
          tone={waiting ? 'amber' : 'brand'}
          text={waiting ? 'Waiting for approval' : 'Connecting'}
        />
      </div>
      <ol className="connecting-dialog__steps">
        {steps.map((step) => {
          const state = waiting ? step.waiting : step.connecting;
          return (
            <li
              key={step.text}
              className={`connecting-step connecting-step--${state}`}
              aria-current={state === 'now' ? 'step' : undefined}
            >
              <span className="connecting-step__marker" aria-hidden="true">
                {state === 'done' && <Icon name="check" />}
              </span>
              {step.text}
              <span className="visually-hidden">{`, ${stateWords[state]}`}</span>
            </li>
          );
        })}
      </ol>
      <p className="connecting-dialog__note">
        {waiting
          ? `The request expires in ${countdownText(countdown)}. The remote user sees your name, email and requested permissions.`
          : 'This can take up to half a minute.'}
      </p>
      <button
        ref={cancel}
        type="button"
        className="button connecting-dialog__cancel"
        onClick={onCancel}
      >
        Cancel request
      </button>
    </DialogFrame>
  );
}

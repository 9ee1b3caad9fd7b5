import { useEffect, useMemo } from 'react';
import { apiClient, appStore } from '../../services/application';
import type { Device } from '../../services/records';
import { advertisements } from '../../services/resources';
import type { SignalHub } from '../../session/peerLink';
import { useObservedState } from '../../session/useObservedState';
import { deviceTitle } from '../blocks/formatDeviceId';
import { MessageLine } from '../blocks/MessageLine';
import { PageHeader } from '../blocks/PageHeader';
import { RemoteViewer } from '../viewer/RemoteViewer';
import { AdBreak } from './AdBreak';
import { ConnectFlow } from './connectFlow';
import { ConnectForm } from './ConnectForm';
import { FailureDialog } from './FailureDialog';
import { WaitCountdown } from './WaitCountdown';
import './connect.css';

/** The props of {@link ConnectPage}. */
export interface ConnectPageProps {
  readonly hub: SignalHub;
  readonly device: Device;
}

/**
 * "Remote Access": an ID becomes a session request; the service's gates are passed on the way,
 * the remote screen fills the window while the session lasts, and its end is told afterwards.
 */
export function ConnectPage({ hub, device }: ConnectPageProps) {
  const flow = useMemo(
    () => new ConnectFlow({ api: apiClient, store: appStore, publicId: device.publicId }),
    [device.publicId],
  );
  useEffect(() => flow.start(), [flow]);
  const { request, viewing, advertisement, wait, failure, ok, error } = useObservedState(flow);
  const { guest, askLogin } = useObservedState(appStore);

  if (viewing !== null) {
    return (
      <RemoteViewer
        api={apiClient}
        hub={hub}
        sessionId={viewing.sessionId}
        remoteId={viewing.remoteId}
        name={viewing.name}
        ownerAnswerMs={viewing.ownerAnswerMs}
        onClose={(close) => {
          flow.viewerClosed(close);
        }}
      />
    );
  }
  if (wait !== null) {
    return (
      <div className="page connect-page">
        <WaitCountdown
          key={wait.ticketId}
          seconds={wait.seconds}
          guest={guest}
          onDone={() => {
            flow.waitDone();
          }}
          onCancel={() => {
            flow.cancelGate();
          }}
          onSignIn={askLogin}
        />
      </div>
    );
  }
  if (advertisement !== null) {
    return (
      <div className="page connect-page">
        <AdBreak
          key={advertisement.impressionId}
          advertisement={advertisement}
          complete={() => advertisements.complete(apiClient, advertisement.impressionId)}
          onDone={() => {
            flow.advertisementDone();
          }}
          onCancel={() => {
            flow.cancelGate();
          }}
        />
      </div>
    );
  }
  return (
    <div className="page connect-page">
      <PageHeader
        title="Remote access"
        subtitle="Enter the ID the other person reads out to you. They must accept before you see anything."
      />
      <MessageLine error={error} ok={ok} />
      <div className="section-card connect-page__card">
        <ConnectForm
          // Drawn afresh whenever the request on show changes, so it shows it as it was tried.
          key={`${request.target} ${String(request.control)}`}
          initialTarget={request.target}
          initialControl={request.control}
          onConnect={(target, control) => {
            flow.connect({ target, control });
          }}
        />
      </div>
      {failure !== null && (
        <FailureDialog
          failure={failure}
          who={deviceTitle(request.name, request.target)}
          onClose={() => {
            flow.closeFailure();
          }}
          onTryAgain={() => {
            flow.tryAgain();
          }}
        />
      )}
    </div>
  );
}

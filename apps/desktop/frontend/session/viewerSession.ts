import type { InputEvent } from '../services/inputEvent';
import { hasPermission } from '../services/permissions';
import { postJson } from './dataChannelPort';
import { ExtrasChannel } from './extrasChannel';
import { FileChannel } from './fileChannel';
import {
  openPeerLink,
  type LinkStats,
  type PeerConnectionFactory,
  type PeerLinkContext,
} from './peerLink';

/** The viewer says it is ready this often until the host's offer has arrived… */
export const readyBeaconMs = 1_000;
/** …and at most this many times; the link's own deadline ends a session that never connects. */
export const mostReadyBeacons = 30;
/**
 * How long an owner has to answer a request, as the service waits by default. A session that
 * starts without the answer (the owner enrolled the account) still waits this long for the owner
 * to accept it and pick a screen.
 */
export const ownerAnswerMs = 120_000;

/** The watching end of a session, as the remote viewer screen drives it. */
export interface ViewerSession {
  /** Samples the bytes received since the previous sample. */
  stats(): Promise<LinkStats>;
  /** Ends the watching without calling `onEnded`. */
  stop(): void;
  readonly files: FileChannel;
  readonly extras: ExtrasChannel;
  /** Takes the session's granted list, as the service last reported it. */
  setGranted(list: string): void;
  /** Sends an input event to the host once its control channel is open; drops it before. */
  input(event: InputEvent): void;
}

/**
 * Joins a session as its viewer: opens the viewer's peer link, says `ready` every second until
 * the host's offer arrives, answers it, picks up the host's data channels and hands each
 * received track's stream to `onStream`. Resolves as soon as the link is open.
 */
export async function startViewerSession(
  context: PeerLinkContext,
  onStream: (stream: MediaStream) => void,
  createPeerConnection?: PeerConnectionFactory,
): Promise<ViewerSession> {
  let granted = '';
  const files = new FileChannel(() => hasPermission(granted, 'FileTransfer'));
  const extras = new ExtrasChannel((name) => hasPermission(granted, name));
  let control: RTCDataChannel | undefined;

  // The viewer decides nothing: the host checks every event against what it granted.
  const peer = await openPeerLink(context, 'viewer', () => undefined, createPeerConnection);
  const { pc } = peer;

  pc.addEventListener('datachannel', ({ channel }) => {
    if (channel.label === 'files') files.attach(channel);
    else if (channel.label === 'extras') extras.attach(channel);
    else if (channel.label === 'control') control = channel;
  });
  pc.addEventListener('track', ({ streams }) => {
    const [stream] = streams;
    if (stream !== undefined) onStream(stream);
  });
  peer.setHandlers({
    offer: async (description) => {
      await pc.setRemoteDescription(description as RTCSessionDescriptionInit);
      await pc.setLocalDescription(await pc.createAnswer());
      await peer.send('answer', pc.localDescription?.toJSON());
    },
  });

  // Stops itself once the offer is in or the link has closed, so nothing else cancels it. While
  // the owner may still be choosing, the viewer keeps saying it is ready for that much longer.
  const mostBeacons = mostReadyBeacons + Math.ceil((context.ownerAnswerMs ?? 0) / readyBeaconMs);
  let beacons = 0;
  const beaconTimer = setInterval(() => {
    if (pc.remoteDescription !== null || pc.signalingState === 'closed') {
      clearInterval(beaconTimer);
      return;
    }
    beacons += 1;
    if (beacons > mostBeacons) {
      clearInterval(beaconTimer);
      return;
    }
    void peer.send('ready', null);
  }, readyBeaconMs);

  return {
    stats: () => peer.link.stats(),
    stop() {
      files.close();
      peer.link.stop();
    },
    files,
    extras,
    setGranted(list) {
      granted = list;
      extras.revoked(hasPermission(list, 'Clipboard'), hasPermission(list, 'Recording'));
    },
    input(event) {
      postJson(control, event);
    },
  };
}

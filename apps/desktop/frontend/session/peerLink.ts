import type { ApiClient } from '../services/apiClient';
import { sessions } from '../services/resources';
import type { SessionHub, SignalMessage, SignalType } from '../services/sessionHub';

/** Which end of a session a link serves: the host offers, the viewer answers. */
export type Role = 'host' | 'viewer';

/** What travels as the payload of every signalling message, as JSON text. */
export interface SignalEnvelope {
  /** The sender's role, so that a side never acts on its own messages. */
  readonly role: Role;
  /** Null for `ready`, a session description for `offer` and `answer`, an ICE candidate. */
  readonly data: unknown;
}

/** One sample of a link's traffic. */
export interface LinkStats {
  /** Throughput since the previous sample; bytes sent by a host, received by a viewer. */
  readonly kbps: number;
  /** The nominated candidate pair's round trip; null when none reports one. */
  readonly rttMs: number | null;
}

/**
 * The end reason of a link whose two computers could not reach each other. The host prints it
 * after "Session ended: " and the viewer recognises it word for word, so it stays exactly this.
 */
export const connectFailedText =
  'the two networks could not connect to each other. Put both PCs on the same Wi-Fi, or configure a TURN relay';

/** The session is read at the service this often while the link is open… */
export const statusPollMs = 5_000;
/** …and this many failed reads in a row mean the service is out of reach. */
export const failedPollsToEnd = 3;
/** A link that is not connected this long after opening has failed. */
export const connectionDeadlineMs = 30_000;

/** The parts of the session hub a link uses. */
export type SignalHub = Pick<SessionHub, 'on' | 'off' | 'signal'>;

/** What a link belongs to and whom it tells that the session is over. */
export interface PeerLinkContext {
  readonly hub: SignalHub;
  readonly api: ApiClient;
  readonly sessionId: string;
  /** Called at most once, with the end reason, and never after `stop`. */
  readonly onEnded: (reason: string) => void;
  /**
   * How long the host's offer may take before the link starts counting its time to connect:
   * a session that began without its owner's answer waits for the owner to accept and pick a
   * screen. Without it the count starts as the link opens.
   */
  readonly ownerAnswerMs?: number | undefined;
}

/** Called with the session's granted permission list after each poll that finds it active. */
export type StatusCallback = (granted: string) => void;

export interface SignalHandlers {
  /** Called with the host's offer (the viewer's); the link waits for it to finish. */
  readonly offer?: (data: unknown) => void | Promise<void>;
  /** Called on each `ready` from the viewer (the host's). */
  readonly ready?: () => void;
}

/** The part of a link that the screens are handed. */
export interface LinkControl {
  /** Closes the link without telling the service or calling `onEnded`; later calls do nothing. */
  stop(): void;
  /** Samples the traffic since the previous call (the first covers the time since opening). */
  stats(): Promise<LinkStats>;
}

/** An open link, as its owner (the host or viewer side) drives it. */
export interface PeerLink {
  readonly pc: RTCPeerConnection;
  /** Sends one signalling message; a failure is ignored, so it resolves in every case. */
  send(type: SignalType, data: unknown): Promise<void>;
  /** Reads the session at the service now. */
  check(): Promise<void>;
  readonly link: LinkControl;
  /** Replaces the handlers given; one left out stays as it was. */
  setHandlers(handlers: SignalHandlers): void;
}

export type PeerConnectionFactory = (configuration: RTCConfiguration) => RTCPeerConnection;

const browserPeerConnection: PeerConnectionFactory = (configuration) =>
  new RTCPeerConnection(configuration);

/**
 * Opens the peer connection of one end of an approved session, with the service's ICE servers,
 * its signalling through the hub and its supervision: the session is read every 5000 ms, and a
 * link not connected after 30000 ms (counted from the host's offer, or the owner's time to answer,
 * when `ownerAnswerMs` is given), or whose connection fails, ends the session. Fails, with nothing
 * set up, when the ICE servers cannot be fetched.
 */
export async function openPeerLink(
  context: PeerLinkContext,
  role: Role,
  onStatus: StatusCallback,
  createPeerConnection: PeerConnectionFactory = browserPeerConnection,
): Promise<PeerLink> {
  const { hub, api, sessionId, onEnded } = context;
  const configuration = await sessions.peerConfiguration(api);
  const pc = createPeerConnection(configuration);

  let closed = false;
  let failedPolls = 0;
  let candidateQueue: RTCIceCandidateInit[] = [];
  let lastBytes = 0;
  let lastSampleMs = performance.now();
  let onOffer: NonNullable<SignalHandlers['offer']> = () => undefined;
  let onReady: NonNullable<SignalHandlers['ready']> = () => undefined;

  const pollTimer = setInterval(() => void check(), statusPollMs);
  let ownerWait: ReturnType<typeof setTimeout> | undefined;
  let deadline: ReturnType<typeof setTimeout> | undefined;

  // The count starts once, when the other end shows up or the wait for it is over.
  function startDeadline(): void {
    if (closed || deadline !== undefined) return;
    clearTimeout(ownerWait);
    deadline = setTimeout(() => {
      if (pc.connectionState !== 'connected') fail();
    }, connectionDeadlineMs);
  }

  function stop(): void {
    if (closed) return;
    closed = true;
    clearInterval(pollTimer);
    clearTimeout(ownerWait);
    clearTimeout(deadline);
    hub.off('signal', onSignal);
    pc.close();
  }

  function end(reason: string): void {
    if (closed) return;
    stop();
    onEnded(reason);
  }

  function fail(): void {
    if (closed) return;
    sessions.endUnconnected(api, sessionId).catch(() => undefined);
    end(connectFailedText);
  }

  async function check(): Promise<void> {
    let session;
    try {
      session = await sessions.get(api, sessionId);
    } catch {
      failedPolls += 1;
      if (failedPolls >= failedPollsToEnd) end('server_unreachable');
      return;
    }
    failedPolls = 0;
    if (session.status === 'Active') {
      if (!closed) onStatus(session.granted);
    } else {
      end(endReasonOf(session.endReason));
    }
  }

  async function send(type: SignalType, data: unknown): Promise<void> {
    const envelope: SignalEnvelope = { role, data };
    await hub.signal(sessionId, type, JSON.stringify(envelope));
  }

  // Not serialised: a second message may arrive while the first waits on the peer connection,
  // which is why candidates wait in a queue until a remote description exists.
  async function onSignal(message: SignalMessage): Promise<void> {
    if (message.sessionId !== sessionId || closed) return;
    const envelope = readEnvelope(message.payload);
    if (envelope.role === role) return;
    const type: string = message.type;
    if (type === 'ready') {
      onReady();
      return;
    }
    if (type === 'offer') {
      startDeadline();
      await onOffer(envelope.data);
    } else if (type === 'answer') {
      await pc.setRemoteDescription(envelope.data as RTCSessionDescriptionInit);
    } else if (type === 'candidate') {
      if (pc.remoteDescription === null) candidateQueue.push(envelope.data as RTCIceCandidateInit);
      else await pc.addIceCandidate(envelope.data as RTCIceCandidateInit);
    }
    if (pc.remoteDescription !== null && candidateQueue.length > 0) {
      // Taken out in one step, so a message handled meanwhile cannot add any of them twice.
      const queued = candidateQueue;
      candidateQueue = [];
      for (const candidate of queued) await pc.addIceCandidate(candidate);
    }
  }

  async function stats(): Promise<LinkStats> {
    const report = await pc.getStats();
    let bytes = 0;
    let rttMs: number | null = null;
    for (const entry of report.values() as IterableIterator<Record<string, unknown>>) {
      if (entry.type === 'transport') {
        const counted = role === 'host' ? entry.bytesSent : entry.bytesReceived;
        if (typeof counted === 'number') bytes = counted;
      } else if (
        entry.type === 'candidate-pair' &&
        entry.nominated === true &&
        typeof entry.currentRoundTripTime === 'number'
      ) {
        rttMs = Math.round(entry.currentRoundTripTime * 1000);
      }
    }
    const now = performance.now();
    const kbps = Math.max(0, Math.round(((bytes - lastBytes) * 8) / (now - lastSampleMs)));
    lastBytes = bytes;
    lastSampleMs = now;
    return { kbps, rttMs };
  }

  hub.on('signal', onSignal);
  pc.addEventListener('icecandidate', (event) => {
    // The end of gathering (no candidate) is not worth a message.
    if (event.candidate !== null) void send('candidate', event.candidate.toJSON());
  });
  if (context.ownerAnswerMs === undefined) startDeadline();
  else ownerWait = setTimeout(startDeadline, context.ownerAnswerMs);
  pc.addEventListener('connectionstatechange', () => {
    if (pc.connectionState === 'failed') fail();
  });

  return {
    pc,
    send,
    check,
    link: { stop, stats },
    setHandlers(handlers) {
      if (handlers.offer !== undefined) onOffer = handlers.offer;
      if (handlers.ready !== undefined) onReady = handlers.ready;
    },
  };
}

/**
 * The reason a session that is no longer active ended with, as a link reports it: `ended` when
 * the record gives none.
 */
export function endReasonOf(endReason: string | null | undefined): string {
  if (endReason === 'connection_failed') return connectFailedText;
  // A missing reason is read like an empty one: the service may leave the field out.
  return endReason === null || endReason === undefined || endReason === '' ? 'ended' : endReason;
}

/** The envelope of a signal payload; throws when the payload is not one. */
function readEnvelope(payload: string): SignalEnvelope {
  const value: unknown = JSON.parse(payload);
  if (typeof value !== 'object' || value === null || !('role' in value)) {
    throw new TypeError('a signal payload is not a signalling envelope');
  }
  return { role: value.role as Role, data: 'data' in value ? value.data : null };
}

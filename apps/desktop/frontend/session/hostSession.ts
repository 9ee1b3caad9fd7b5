import type { InputEvent } from '../services/inputEvent';
import type { NativeBridge } from '../services/nativeBridge';
import { hasPermission, type Permission } from '../services/permissions';
import type { QualityPreset } from '../services/qualityPresets';
import { sessions } from '../services/resources';
import { ExtrasChannel } from './extrasChannel';
import { FileChannel } from './fileChannel';
import { availableBitrate, PictureFit, pictureFitMs } from './pictureFit';
import {
  openPeerLink,
  type LinkStats,
  type PeerConnectionFactory,
  type PeerLink,
  type PeerLinkContext,
} from './peerLink';

/** The native grant lapses 30 s after its last renewal; a sharing host renews it this often. */
export const grantRefreshMs = 10_000;

/** The labels of the data channels, in the order the host creates them. */
const channelLabels = ['control', 'files', 'extras'] as const;

/** What a host session needs besides its link: the native side that grants and applies input. */
export interface HostSessionContext extends PeerLinkContext {
  readonly native: NativeBridge;
}

/** A screen being shared, as the host's controls drive it. */
export interface HostSession {
  /** Samples the bytes sent since the previous sample. */
  stats(): Promise<LinkStats>;
  /** Ends the sharing without calling `onEnded`; safe to call more than once. */
  stop(): void;
  /**
   * Makes `list` the most the host allows from now on and applies it at once; a permission the
   * service still lists stays off until the host allows it again.
   */
  restrict(list: string): void;
  readonly files: FileChannel;
  readonly extras: ExtrasChannel;
  /** The captured stream carries sound. */
  readonly hasSound: boolean;
  /** The whole screen is shared, not one window or tab, so remote input can act on it. */
  readonly wholeScreen: boolean;
}

/** The one permission an input event needs: keys need `Keyboard`, everything else `Mouse`. */
function permissionFor(event: { readonly type?: unknown }): Permission {
  return event.type === 'key' ? 'Keyboard' : 'Mouse';
}

/** The names of `list` that `ceiling` names too, joined as a permission list. */
function withinRestriction(list: string, ceiling: string): string {
  return list
    .split(',')
    .map((name) => name.trim())
    .filter((name) => name !== '' && hasPermission(ceiling, name as Permission))
    .join(', ');
}

/** A control message as a record, or undefined for text that is not a JSON object. */
function readControlMessage(text: unknown): Record<string, unknown> | undefined {
  if (typeof text !== 'string') return undefined;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return undefined;
  }
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : undefined;
}

/**
 * Shares `stream` with the session's viewer: opens the host's peer link with the three data
 * channels and the tracks, offers once the viewer is ready, turns permitted control messages
 * into native input, and keeps the native grant alive while the whole screen is shared with
 * control. Resolves once the link is open and the window kept on top.
 */
export async function startHostSession(
  context: HostSessionContext,
  stream: MediaStream,
  grantedAtStart: string,
  preset: QualityPreset,
  createPeerConnection?: PeerConnectionFactory,
): Promise<HostSession> {
  const { api, hub, sessionId, native, onEnded } = context;
  let granted = grantedAtStart;
  let restriction: string | undefined;
  const allows = (name: Permission) => hasPermission(granted, name);
  const files = new FileChannel(() => allows('FileTransfer'));
  const extras = new ExtrasChannel(allows);
  const audioTrack = stream.getAudioTracks()[0];
  const videoTrack = stream.getVideoTracks()[0];
  if (videoTrack === undefined) throw new Error('The captured screen has no picture.');
  const surface = videoTrack.getSettings().displaySurface;
  const wholeScreen = surface !== 'window' && surface !== 'browser';

  const inputFlags = () => ({
    mouse: wholeScreen && allows('Mouse'),
    keyboard: wholeScreen && allows('Keyboard'),
  });
  // A failed grant is tried again by the next refresh or apply.
  const grant = (mouse: boolean, keyboard: boolean) =>
    void native.grantInput(mouse, keyboard).catch(() => undefined);

  // Never revokes: taking control away is the apply's.
  const refreshTimer = setInterval(() => {
    const { mouse, keyboard } = inputFlags();
    if (mouse || keyboard) grant(mouse, keyboard);
  }, grantRefreshMs);

  // Once cleaned up, nothing grants again: a late permission change would open a fresh grant.
  let cleanedUp = false;
  // The picture's down-scaling: the preset's, or more while the link is narrower than it.
  const pictureFit = new PictureFit(preset);
  let fitTimer: ReturnType<typeof setInterval> | undefined = undefined;

  function apply(list: string): void {
    if (cleanedUp) return;
    granted = list;
    const { mouse, keyboard } = inputFlags();
    if (mouse || keyboard) grant(mouse, keyboard);
    else void native.revokeInput().catch(() => undefined);
    if (!allows('FileTransfer')) files.cancel();
    extras.revoked(allows('Clipboard'), allows('Recording'));
    if (audioTrack !== undefined) audioTrack.enabled = allows('Audio');
  }

  function cleanUp(): void {
    cleanedUp = true;
    clearInterval(refreshTimer);
    clearInterval(fitTimer);
    files.close();
    // Cleared before revoking, so a control message handled after the end reaches nothing.
    granted = '';
    void native.revokeInput().catch(() => undefined);
    void native.keepOnTop(false).catch(() => undefined);
    for (const track of stream.getTracks()) track.stop();
  }

  let peer: PeerLink;
  try {
    peer = await openPeerLink(
      {
        hub,
        api,
        sessionId,
        onEnded: (reason) => {
          cleanUp();
          onEnded(reason);
        },
      },
      'host',
      (serviceList) => {
        apply(
          restriction === undefined ? serviceList : withinRestriction(serviceList, restriction),
        );
      },
      createPeerConnection,
    );
  } catch (failure) {
    clearInterval(refreshTimer);
    throw failure;
  }
  const { pc } = peer;

  const [control, filesChannel, extrasChannel] = channelLabels.map((label) =>
    pc.createDataChannel(label, { ordered: true }),
  ) as [RTCDataChannel, RTCDataChannel, RTCDataChannel];
  files.attach(filesChannel);
  extras.attach(extrasChannel);
  control.onmessage = ({ data }: MessageEvent<unknown>) => {
    const event = readControlMessage(data);
    if (event === undefined || !allows(permissionFor(event))) return;
    // The native side checks the fields and refuses what it cannot apply.
    void native.applyInput(event as unknown as InputEvent);
  };

  const videoSender = pc.addTrack(videoTrack, stream);
  if (audioTrack !== undefined) pc.addTrack(audioTrack, stream);

  // Set while an offer is being made, so a beacon arriving meanwhile makes no second one.
  let offering = false;
  peer.setHandlers({
    ready: () => {
      if (offering || pc.signalingState !== 'stable' || pc.remoteDescription !== null) return;
      offering = true;
      // A refused offer (the link may have closed meanwhile) is tried again at the next beacon.
      void offer()
        .catch(() => undefined)
        .finally(() => {
          offering = false;
        });
    },
  });

  async function offer(): Promise<void> {
    await pc.setLocalDescription(await pc.createOffer());
    await peer.send('offer', pc.localDescription?.toJSON());
    const parameters = videoSender.getParameters();
    const [first] = parameters.encodings;
    if (first === undefined) return;
    first.maxBitrate = preset.maxBitrate;
    first.maxFramerate = preset.maxFramerate;
    first.scaleResolutionDownBy = pictureFit.scale;
    // Refused, the picture goes out with the stack's default encoding.
    await videoSender.setParameters(parameters).catch(() => undefined);
  }

  /** Shrinks or grows the picture to what the link now carries; a refusal is tried again. */
  async function fit(): Promise<void> {
    const available = availableBitrate(await pc.getStats());
    if (available === undefined || cleanedUp) return;
    const wanted = pictureFit.wanted(available);
    const parameters = videoSender.getParameters();
    const [first] = parameters.encodings;
    if (wanted === pictureFit.scale || first === undefined) return;
    first.scaleResolutionDownBy = wanted;
    await videoSender.setParameters(parameters);
    pictureFit.took(wanted);
  }
  fitTimer = setInterval(() => {
    fit().catch(() => undefined);
  }, pictureFitMs);

  // The user stopped sharing, or the shared source went away: the session is over for both.
  videoTrack.addEventListener('ended', () => {
    void sessions
      .end(api, sessionId)
      .catch(() => undefined)
      .then(() => peer.check());
  });

  apply(granted);
  // A window that cannot be raised does not stop the sharing.
  await native.keepOnTop(true).catch(() => undefined);

  return {
    stats: () => peer.link.stats(),
    stop() {
      peer.link.stop();
      cleanUp();
    },
    restrict(list) {
      restriction = list;
      apply(list);
    },
    files,
    extras,
    hasSound: audioTrack !== undefined,
    wholeScreen,
  };
}

// One end of a session on the real session engine, as the end-to-end suite drives it: the host
// shares a captured screen through the host session, the viewer shows the received picture and
// sends input through the viewer session, and both show the file and clipboard cards. In the
// desktop shell the host's input reaches the desktop through the shell's commands.
import { useEffect, useRef } from 'react';
import { createRoot } from 'react-dom/client';
import '../../../apps/desktop/frontend/screens/base.css';
import { createApiClient } from '../../../apps/desktop/frontend/services/apiClient';
import { findOrRegisterDevice } from '../../../apps/desktop/frontend/services/devicePresence';
import type { InputEvent } from '../../../apps/desktop/frontend/services/inputEvent';
import { createNativeBridge } from '../../../apps/desktop/frontend/services/nativeBridge';
import {
  defaultQuality,
  qualityPresets,
  type QualityPreset,
} from '../../../apps/desktop/frontend/services/qualityPresets';
import { sessions, users } from '../../../apps/desktop/frontend/services/resources';
import { buildHubConnection, SessionHub } from '../../../apps/desktop/frontend/services/sessionHub';
import { readShellEntry } from '../../../apps/desktop/frontend/services/shellEntry';
import { RemoteViewer } from '../../../apps/desktop/frontend/screens/viewer/RemoteViewer';
import { captureDisplay } from '../../../apps/desktop/frontend/session/captureDisplay';
import { ChunkReader } from '../../../apps/desktop/frontend/session/chunkReader';
import { ClipboardPanel } from '../../../apps/desktop/frontend/session/ClipboardPanel';
import {
  bufferHighWater,
  bufferWaitMs,
  chunkBytes,
  type FileChannel,
} from '../../../apps/desktop/frontend/session/fileChannel';
import {
  startHostSession,
  type HostSession,
} from '../../../apps/desktop/frontend/session/hostSession';
import type { PeerLinkContext, Role } from '../../../apps/desktop/frontend/session/peerLink';
import { RecordingBadge } from '../../../apps/desktop/frontend/session/RecordingBadge';
import { SendFileButton } from '../../../apps/desktop/frontend/session/SendFileButton';
import { SessionRecorder } from '../../../apps/desktop/frontend/session/sessionRecorder';
import { TransferPanel } from '../../../apps/desktop/frontend/session/TransferPanel';
import type { ViewerClose } from '../../../apps/desktop/frontend/session/viewerScreen';
import {
  ownerAnswerMs,
  startViewerSession,
  type ViewerSession,
} from '../../../apps/desktop/frontend/session/viewerSession';
import type { Lab, LinkState, RecordingCheck, ViewerScreenRequest } from './labApi';
import './lab.css';
import './labFigures';

/** The raw sender refills the channel's buffer from this level up to the file channel's mark. */
const rawLowWater = 262_144;

const api = createApiClient({ baseUrl: location.origin, appVersion: '0.1.0' });
const hub = new SessionHub(buildHubConnection(location.origin, api, {}));
/** The input this end, as a host, has applied so far. */
const applied: InputEvent[] = [];
const shellNative = createNativeBridge(readShellEntry(globalThis).nativeEntry);
const native = {
  ...shellNative,
  applyInput(event: InputEvent) {
    applied.push(event);
    return shellNative.applyInput(event);
  },
};
const container = document.getElementById('lab');
if (container === null) throw new Error('the page has no element to draw the lab in');
const root = createRoot(container);

let state: LinkState = 'signed out';
let session: HostSession | ViewerSession | undefined;
let viewer: ViewerSession | undefined;
let host: HostSession | undefined;
let remoteScreen: MediaStream | undefined;
let recorder: SessionRecorder | undefined;
let recordingPrefix = 'corvane-';
/** The remote viewer screen on show, as the connect page would open it. */
let viewerScreen: ViewerScreenRequest | undefined;
let viewerClose: ViewerClose | null = null;
/** Sessions this page asked for that began at once, before their owner accepted them. */
const startedWithoutOwner = new Set<string>();
let chosenFile: File | undefined;
let panelsShown = true;
let pauses = 0;
/** The data channels of the open link by label, caught as the engine makes or receives them. */
const channels = new Map<string, RTCDataChannel>();
let latestPc: RTCPeerConnection | undefined;

/** The peer connection of this end's latest link, whose counters the figures read. */
export const latestPeerConnection = () => latestPc;

/** The lab's session hub, whose events the figures time. */
export const labHub = hub;

// Counts the file sender's back-pressure pauses, for the figures.
const plainSetTimeout = window.setTimeout.bind(window);
window.setTimeout = ((handler: TimerHandler, delay?: number, ...rest: unknown[]) => {
  if (delay === bufferWaitMs) pauses += 1;
  return plainSetTimeout(handler, delay, ...rest);
}) as typeof window.setTimeout;

// Caught on the way down, before the send button empties its picker.
document.addEventListener(
  'change',
  ({ target }) => {
    if (target instanceof HTMLInputElement) chosenFile = target.files?.[0] ?? chosenFile;
  },
  { capture: true },
);

function RemoteScreen({ stream }: { stream: MediaStream }) {
  const video = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    if (video.current !== null) video.current.srcObject = stream;
  }, [stream]);
  return <video ref={video} className="lab__screen" aria-label="Remote screen" autoPlay muted />;
}

function closeViewer(close: ViewerClose): void {
  viewerClose = close;
  viewerScreen = undefined;
  draw();
}

function draw(): void {
  root.render(
    <>
      {viewerScreen !== undefined && (
        <RemoteViewer
          api={api}
          hub={hub}
          sessionId={viewerScreen.sessionId}
          remoteId={viewerScreen.remoteId}
          name={viewerScreen.name}
          ownerAnswerMs={
            startedWithoutOwner.has(viewerScreen.sessionId) ? ownerAnswerMs : undefined
          }
          onClose={closeViewer}
        />
      )}
      <main className="lab">
        <p role="status" aria-label="Link">
          {state}
        </p>
        {remoteScreen !== undefined && <RemoteScreen stream={remoteScreen} />}
        {session !== undefined && (
          <>
            <div className="lab__actions">
              <SendFileButton channel={session.files} />
              <button
                type="button"
                className="button"
                onClick={() => {
                  void session?.extras.sendClipboard();
                }}
              >
                Send clipboard
              </button>
            </div>
            {panelsShown && <TransferPanel channel={session.files} />}
            <ClipboardPanel channel={session.extras} />
            <RecordingBadge channel={session.extras} />
          </>
        )}
      </main>
    </>,
  );
}

function show(next: LinkState): void {
  state = next;
  draw();
}

/** A real peer connection whose data channels the lab also sees, for the raw figures. */
function watchedPeerConnection(configuration: RTCConfiguration): RTCPeerConnection {
  channels.clear();
  const pc = new RTCPeerConnection(configuration);
  latestPc = pc;
  pc.addEventListener('datachannel', ({ channel }) => channels.set(channel.label, channel));
  const create = pc.createDataChannel.bind(pc);
  pc.createDataChannel = (label, init) => {
    const channel = create(label, init);
    channels.set(label, channel);
    return channel;
  };
  return pc;
}

/** Resolves once the link's `files` and `extras` channels exist and are open. */
async function channelsOpen(): Promise<void> {
  const open = (label: string) => channels.get(label)?.readyState === 'open';
  while (!open('files') || !open('extras')) await new Promise((done) => setTimeout(done, 20));
}

function presetLabelled(label: string | undefined): QualityPreset {
  if (label === undefined) return defaultQuality;
  const preset = qualityPresets.find((entry) => entry.label === label);
  if (preset === undefined) throw new Error(`no quality preset is labelled ${label}`);
  return preset;
}

function ended(reason: string): void {
  stopRecording();
  show(`ended: ${reason}`);
}

async function join(sessionId: string, role: Role, presetLabel?: string): Promise<void> {
  show('connecting');
  const context: PeerLinkContext = {
    hub,
    api,
    sessionId,
    onEnded: ended,
    ownerAnswerMs: startedWithoutOwner.has(sessionId) ? ownerAnswerMs : undefined,
  };
  const { granted } = await sessions.get(api, sessionId);
  if (role === 'host') {
    const stream = await captureDisplay(false);
    host = await startHostSession(
      { ...context, native },
      stream,
      granted,
      presetLabelled(presetLabel),
      watchedPeerConnection,
    );
    session = host;
  } else {
    viewer = await startViewerSession(
      context,
      (stream) => {
        remoteScreen = stream;
        draw();
      },
      watchedPeerConnection,
    );
    viewer.setGranted(granted);
    session = viewer;
  }
  draw();
  await channelsOpen();
  show('open');
}

function stopRecording(): void {
  recorder?.stop();
  recorder = undefined;
}

function waitForTransfer(done: (files: FileChannel) => boolean): Promise<void> {
  const files = session?.files;
  if (files === undefined) return Promise.reject(new Error('not joined'));
  return new Promise((resolve) => {
    const stop = files.subscribe(() => {
      if (!done(files)) return;
      stop();
      resolve();
    });
  });
}

function joined<T extends HostSession | ViewerSession>(end: T | undefined): T {
  if (end === undefined) throw new Error('this end has not joined a session in that role');
  return end;
}

/** The size of the picture `video` shows, once it has one. */
async function decodedSize(video: HTMLVideoElement): Promise<{ width: number; height: number }> {
  if (video.readyState < HTMLMediaElement.HAVE_CURRENT_DATA) {
    await new Promise((done) => {
      video.addEventListener('loadeddata', done, { once: true });
    });
  }
  return { width: video.videoWidth, height: video.videoHeight };
}

/** Registers the signed-in user's computer and opens the hub; answers the computer's ID. */
async function joinHub(): Promise<string> {
  const device = await findOrRegisterDevice(api, await users.me(api), localStorage, 'windows');
  await hub.start();
  show('signed in');
  return device.publicId;
}

const lab: Lab = {
  async signIn() {
    await api.guest();
    return joinHub();
  },
  async signInAs(email, password) {
    await api.login(email, password);
    return joinHub();
  },
  async request(devicePublicId, permissions) {
    recordingPrefix = `corvane-${devicePublicId}`;
    const requested = await sessions.request(api, {
      devicePublicId,
      permissions,
      adImpressionId: null,
      waitTicketId: null,
    });
    if (requested.status === 'Active') startedWithoutOwner.add(requested.id);
    return requested.id;
  },
  async approve(sessionId, permissions) {
    await sessions.approve(api, sessionId, permissions);
  },
  read: (sessionId) => sessions.get(api, sessionId),
  join,
  async end(sessionId) {
    await sessions.end(api, sessionId);
  },
  openViewer(request) {
    viewerClose = null;
    viewerScreen = request;
    draw();
  },
  viewerClose: () => viewerClose,
  appliedInput: () => applied,
  stop() {
    stopRecording();
    session?.stop();
    show('stopped');
  },
  stats() {
    return joined(session).stats();
  },
  restrict(list) {
    joined(host).restrict(list);
  },
  wholeScreen: () => joined(host).wholeScreen,
  input(event: InputEvent) {
    joined(viewer).input(event);
  },
  async pictureSize() {
    const video = document.querySelector('video');
    if (video === null) throw new Error('no picture has arrived');
    return decodedSize(video);
  },
  startRecording() {
    if (remoteScreen === undefined) throw new Error('no picture has arrived');
    recorder = new SessionRecorder(remoteScreen, recordingPrefix);
    joined(viewer).extras.announceRecording(true);
  },
  stopRecording() {
    stopRecording();
    joined(viewer).extras.announceRecording(false);
  },
  async playRecording(bytes): Promise<RecordingCheck> {
    const video = document.createElement('video');
    video.muted = true;
    const address = URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type: 'video/webm' }));
    video.src = address;
    try {
      const failed = new Promise<never>((_, reject) => {
        video.addEventListener('error', () => {
          reject(new Error('the recording does not decode'));
        });
      });
      const size = await Promise.race([decodedSize(video), failed]);
      await Promise.race([video.play(), failed]);
      const framePainted = new Promise<number>((done) =>
        video.requestVideoFrameCallback((_, metadata) => {
          done(metadata.presentedFrames);
        }),
      );
      await Promise.race([framePainted, failed]);
      return size;
    } finally {
      video.pause();
      URL.revokeObjectURL(address);
    }
  },
  acceptEveryFile() {
    const files = joined(session).files;
    files.subscribe(() => {
      if (files.snapshot()?.step === 'asking')
        queueMicrotask(() => {
          files.accept();
        });
    });
  },
  async timeNextTransfer() {
    await waitForTransfer((files) => files.snapshot()?.step === 'moving');
    const start = performance.now();
    await waitForTransfer((files) => {
      const transfer = files.snapshot();
      return transfer !== null && transfer.moved === transfer.size;
    });
    return performance.now() - start;
  },
  async sendRaw(readEachChunk) {
    const channel = channels.get('files');
    const file = chosenFile;
    if (channel === undefined || file === undefined) throw new Error('nothing to send');
    const whole = readEachChunk ? undefined : await file.arrayBuffer();
    const reader = new ChunkReader(file, chunkBytes);
    channel.bufferedAmountLowThreshold = rawLowWater;
    channel.send(JSON.stringify({ t: 'raw' }));
    for (let offset = 0; offset < file.size; offset += chunkBytes) {
      if (channel.bufferedAmount > bufferHighWater) {
        await new Promise((resolve) => {
          channel.addEventListener('bufferedamountlow', resolve, { once: true });
        });
      }
      channel.send(whole?.slice(offset, offset + chunkBytes) ?? (await reader.next()));
    }
    reader.close();
  },
  showPanels(shown) {
    panelsShown = shown;
    draw();
  },
  pauses: () => pauses,
  transferStep: () => session?.files.snapshot()?.step ?? null,
  timeRawReceipt(size) {
    const channel = channels.get('files');
    if (channel === undefined) return Promise.reject(new Error('not joined'));
    const protocol = channel.onmessage;
    return new Promise((resolve) => {
      let start = 0;
      let received = 0;
      channel.onmessage = ({ data }: MessageEvent<unknown>) => {
        if (typeof data === 'string') {
          start = performance.now();
          return;
        }
        received += (data as ArrayBuffer).byteLength;
        if (received < size) return;
        channel.onmessage = protocol;
        resolve(performance.now() - start);
      };
    });
  },
};

window.lab = lab;
draw();

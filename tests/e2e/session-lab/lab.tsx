// One end of a session on the real session engine, as the end-to-end suite drives it: the peer
// link through the service's hub, the files and extras channels, and their panels. The host
// offers when the viewer's `ready` arrives; the viewer says `ready` every second until then.
import { createRoot } from 'react-dom/client';
import '../../../apps/desktop/frontend/screens/base.css';
import { createApiClient } from '../../../apps/desktop/frontend/services/apiClient';
import { findOrRegisterDevice } from '../../../apps/desktop/frontend/services/devicePresence';
import { hasPermission } from '../../../apps/desktop/frontend/services/permissions';
import { sessions, users } from '../../../apps/desktop/frontend/services/resources';
import { buildHubConnection, SessionHub } from '../../../apps/desktop/frontend/services/sessionHub';
import { ChunkReader } from '../../../apps/desktop/frontend/session/chunkReader';
import { ClipboardPanel } from '../../../apps/desktop/frontend/session/ClipboardPanel';
import { ExtrasChannel } from '../../../apps/desktop/frontend/session/extrasChannel';
import {
  bufferHighWater,
  bufferWaitMs,
  chunkBytes,
  FileChannel,
} from '../../../apps/desktop/frontend/session/fileChannel';
import {
  openPeerLink,
  type LinkControl,
  type Role,
} from '../../../apps/desktop/frontend/session/peerLink';
import { RecordingBadge } from '../../../apps/desktop/frontend/session/RecordingBadge';
import { SendFileButton } from '../../../apps/desktop/frontend/session/SendFileButton';
import { TransferPanel } from '../../../apps/desktop/frontend/session/TransferPanel';
import type { Lab, LinkState } from './labApi';
import './lab.css';

const readyEveryMs = 1_000;
const mostReadies = 30;
/** The raw sender refills the channel's buffer from this level up to the file channel's mark. */
const rawLowWater = 262_144;

const api = createApiClient({ baseUrl: location.origin, appVersion: '0.1.0' });
const hub = new SessionHub(buildHubConnection(location.origin, api, {}));
const container = document.getElementById('lab');
if (container === null) throw new Error('the page has no element to draw the lab in');
const root = createRoot(container);

let state: LinkState = 'signed out';
let granted = '';
let channels: { files: FileChannel; extras: ExtrasChannel } | undefined;
let rawChannel: RTCDataChannel | undefined;
let link: LinkControl | undefined;
let chosenFile: File | undefined;
let panelsShown = true;
let pauses = 0;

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

function draw(): void {
  root.render(
    <main className="lab">
      <p role="status" aria-label="Link">
        {state}
      </p>
      {channels !== undefined && (
        <>
          <div className="lab__actions">
            <SendFileButton channel={channels.files} />
            <button
              type="button"
              className="button"
              onClick={() => {
                void channels?.extras.sendClipboard();
              }}
            >
              Send clipboard
            </button>
          </div>
          {panelsShown && <TransferPanel channel={channels.files} />}
          <ClipboardPanel channel={channels.extras} />
          <RecordingBadge channel={channels.extras} />
        </>
      )}
    </main>,
  );
}

function show(next: LinkState): void {
  state = next;
  draw();
}

/** Resolves once `channel` is open. */
function opened(channel: RTCDataChannel): Promise<void> {
  if (channel.readyState === 'open') return Promise.resolve();
  return new Promise((resolve) => {
    channel.addEventListener(
      'open',
      () => {
        resolve();
      },
      { once: true },
    );
  });
}

async function join(sessionId: string, role: Role): Promise<void> {
  show('connecting');
  const files = new FileChannel(() => hasPermission(granted, 'FileTransfer'));
  const extras = new ExtrasChannel((name) => hasPermission(granted, name));
  channels = { files, extras };
  const peer = await openPeerLink(
    {
      hub,
      api,
      sessionId,
      onEnded: (reason) => {
        files.close();
        show(`ended: ${reason}`);
      },
    },
    role,
    (now) => {
      granted = now;
      extras.revoked(hasPermission(now, 'Clipboard'), hasPermission(now, 'Recording'));
    },
  );
  granted = (await sessions.get(api, sessionId)).granted;
  const { pc } = peer;
  link = peer.link;
  const attach = (channel: RTCDataChannel) => {
    if (channel.label === 'files') {
      files.attach(channel);
      rawChannel = channel;
    } else if (channel.label === 'extras') extras.attach(channel);
    return opened(channel);
  };
  let open: Promise<unknown>;
  if (role === 'host') {
    open = Promise.all([
      attach(pc.createDataChannel('files', { ordered: true })),
      attach(pc.createDataChannel('extras', { ordered: true })),
    ]);
    let offered = false;
    peer.setHandlers({
      ready: () => {
        if (offered) return;
        offered = true;
        void pc.setLocalDescription().then(() => peer.send('offer', pc.localDescription?.toJSON()));
      },
    });
  } else {
    const arrived: Promise<unknown>[] = [];
    open = new Promise<void>((resolve) => {
      pc.addEventListener('datachannel', ({ channel }) => {
        arrived.push(attach(channel));
        if (arrived.length === 2)
          void Promise.all(arrived).then(() => {
            resolve();
          });
      });
    });
    let answered = false;
    peer.setHandlers({
      offer: async (description) => {
        answered = true;
        await pc.setRemoteDescription(description as RTCSessionDescriptionInit);
        await pc.setLocalDescription();
        await peer.send('answer', pc.localDescription?.toJSON());
      },
    });
    let readies = 0;
    const beacon = () => {
      if (answered || readies === mostReadies) return;
      readies += 1;
      void peer.send('ready', null);
      setTimeout(beacon, readyEveryMs);
    };
    beacon();
  }
  await open;
  show('open');
}

function waitForTransfer(done: (files: FileChannel) => boolean): Promise<void> {
  const files = channels?.files;
  if (files === undefined) return Promise.reject(new Error('not joined'));
  return new Promise((resolve) => {
    const stop = files.subscribe(() => {
      if (!done(files)) return;
      stop();
      resolve();
    });
  });
}

const lab: Lab = {
  async signIn() {
    await api.guest();
    const device = await findOrRegisterDevice(api, await users.me(api), localStorage, 'windows');
    await hub.start();
    show('signed in');
    return device.publicId;
  },
  async request(devicePublicId, permissions) {
    const session = await sessions.request(api, {
      devicePublicId,
      permissions,
      adImpressionId: null,
      waitTicketId: null,
    });
    return session.id;
  },
  async approve(sessionId, permissions) {
    await sessions.approve(api, sessionId, permissions);
  },
  join,
  async end(sessionId) {
    await sessions.end(api, sessionId);
  },
  stats() {
    if (link === undefined) return Promise.reject(new Error('not joined'));
    return link.stats();
  },
  acceptEveryFile() {
    channels?.files.subscribe(() => {
      const files = channels?.files;
      if (files?.snapshot()?.step === 'asking')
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
    const channel = rawChannel;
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
  transferStep: () => channels?.files.snapshot()?.step ?? null,
  timeRawReceipt(size) {
    const channel = rawChannel;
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

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { InputEvent } from '../services/inputEvent';
import { FakeDataChannel } from './fakeDataChannelPair';
import {
  description,
  FakeHub,
  flush,
  fakePeerConnections,
  type FakePeerConnection,
  fakeService,
  labelledChannel,
  sessionId,
  unanswered,
  waitingFile,
} from './fakePeerLink';
import { connectionDeadlineMs } from './peerLink';
import {
  mostReadyBeacons,
  ownerAnswerMs,
  readyBeaconMs,
  startViewerSession,
} from './viewerSession';

/** A started viewer session whose link is connected, so its deadline never ends a test. */
async function started(ownerAnswerMs?: number) {
  const hub = new FakeHub();
  // The session reads never settle: the poll is the link's, and no test here looks at it.
  const service = fakeService([], unanswered);
  const onEnded = vi.fn<(reason: string) => void>();
  const onStream = vi.fn<(stream: MediaStream) => void>();
  const peers = fakePeerConnections();
  const session = await startViewerSession(
    { hub, api: service.api, sessionId, onEnded, ownerAnswerMs },
    onStream,
    peers.create,
  );
  const pc = peers.last();
  pc.changeState('connected');
  return { hub, onEnded, onStream, pc, session };
}

type Viewer = Awaited<ReturnType<typeof started>>;

/** The host's end of a data channel, and the viewer's end joined to it, handed to the viewer. */
function hostChannel(pc: FakePeerConnection, label: string) {
  const viewerEnd = labelledChannel(label);
  const hostEnd = new FakeDataChannel();
  viewerEnd.other = hostEnd;
  hostEnd.other = viewerEnd;
  pc.receiveChannel(viewerEnd);
  return { viewerEnd, hostEnd };
}

/** A remote track; only its identity matters to the viewer. */
const track = (kind: string) => ({ kind }) as MediaStreamTrack;
const stream = (id: string) => ({ id }) as MediaStream;

const move: InputEvent = { type: 'move', x: 0.5, y: 0.5 };
const key: InputEvent = { type: 'key', key: 'Enter', down: true };

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('ready beacons', () => {
  it('go out once a second from 1000 ms on, as the viewer, and stop after the 30th', async () => {
    const { hub } = await started();
    expect(hub.sent('ready')).toEqual([]);
    await vi.advanceTimersByTimeAsync(readyBeaconMs - 1);
    expect(hub.sent('ready')).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(hub.signal.mock.calls).toEqual([
      [sessionId, 'ready', JSON.stringify({ role: 'viewer', data: null })],
    ]);
    await vi.advanceTimersByTimeAsync(readyBeaconMs * (mostReadyBeacons - 1));
    expect(hub.sent('ready')).toHaveLength(mostReadyBeacons);
    await vi.advanceTimersByTimeAsync(connectionDeadlineMs);
    expect(hub.sent('ready')).toHaveLength(mostReadyBeacons);
  });

  it("keep going through the owner's time to answer when the session began without it", async () => {
    const { hub } = await started(ownerAnswerMs);
    const most = mostReadyBeacons + ownerAnswerMs / readyBeaconMs;
    await vi.advanceTimersByTimeAsync(readyBeaconMs * most);
    expect(hub.sent('ready')).toHaveLength(most);
    await vi.advanceTimersByTimeAsync(readyBeaconMs * 10);
    expect(hub.sent('ready')).toHaveLength(most);
  });

  it.each<[string, (viewer: Viewer) => Promise<unknown>]>([
    ['the offer is in', ({ hub }) => hub.deliver('offer', 'host', description('offer'))],
    [
      'the link has closed',
      ({ session }) => {
        session.stop();
        return flush();
      },
    ],
  ])('stop once %s', async (_case, happen) => {
    const viewer = await started();
    await vi.advanceTimersByTimeAsync(readyBeaconMs * 3);
    await happen(viewer);
    await vi.advanceTimersByTimeAsync(readyBeaconMs * 10);
    expect(viewer.hub.sent('ready')).toHaveLength(3);
  });
});

describe('answering', () => {
  it('takes the offer, then answers it as the viewer', async () => {
    const { hub, pc } = await started();
    await hub.deliver('offer', 'host', description('offer'));
    expect(pc.steps).toEqual(['remote offer', 'create answer', 'local answer']);
    expect(pc.remoteDescription).toEqual(description('offer'));
    expect(hub.signal.mock.calls).toEqual([
      [sessionId, 'answer', JSON.stringify({ role: 'viewer', data: description('answer') })],
    ]);
  });
});

describe("the host's channels and tracks", () => {
  it('are told apart by label, and a channel of another label is left alone', async () => {
    const { pc, session } = await started();
    session.setGranted('ScreenView, FileTransfer, Clipboard');
    const files = hostChannel(pc, 'files');
    const extras = hostChannel(pc, 'extras');
    const control = hostChannel(pc, 'control');
    const other = hostChannel(pc, 'telemetry');

    files.hostEnd.send(JSON.stringify({ t: 'offer', name: 'report.pdf', size: 2048 }));
    extras.hostEnd.send(JSON.stringify({ t: 'clip', text: 'from the host' }));
    session.input(move);
    await flush();

    expect(session.files.snapshot()).toMatchObject({ name: 'report.pdf', step: 'asking' });
    expect(session.extras.snapshot().clip).toBe('from the host');
    expect(control.viewerEnd.sentMessages()).toEqual([move]);
    expect(other.viewerEnd.onmessage).toBeNull();
    expect(other.viewerEnd.sent).toEqual([]);
  });

  it('drop input until the control channel has arrived and is open, then send it as JSON', async () => {
    const { pc, session } = await started();
    expect(() => {
      session.input(move);
    }).not.toThrow();
    const control = labelledChannel('control');
    control.readyState = 'connecting';
    pc.receiveChannel(control);
    session.input(move);
    control.readyState = 'open';
    session.input(key);
    expect(control.sent).toEqual([JSON.stringify(key)]);
  });

  it("hand on each remote track's first stream, once per track", async () => {
    const { pc, onStream } = await started();
    const screen = stream('screen');
    pc.receiveTrack(track('video'), [screen, stream('spare')]);
    pc.receiveTrack(track('audio'), [screen]);
    pc.receiveTrack(track('video'), []);
    expect(onStream.mock.calls).toEqual([[screen], [screen]]);
  });
});

describe('permissions and the end', () => {
  it.each([
    ['Clipboard, Recording', { clip: 'from the host', recording: true }],
    ['Recording', { clip: null, recording: true }],
    ['Clipboard', { clip: 'from the host', recording: false }],
  ])('a granted list of "%s" keeps only what it allows', async (list, kept) => {
    const { pc, session } = await started();
    session.setGranted('Clipboard, Recording');
    const extras = hostChannel(pc, 'extras');
    extras.hostEnd.send(JSON.stringify({ t: 'clip', text: 'from the host' }));
    extras.hostEnd.send(JSON.stringify({ t: 'rec', on: true }));
    await flush();
    expect(session.extras.snapshot()).toMatchObject({ clip: 'from the host', recording: true });
    session.setGranted(list);
    expect(session.extras.snapshot()).toMatchObject(kept);
  });

  it('stop fails the running transfer, closes the link and tells no one', async () => {
    const { hub, pc, session, onEnded } = await started();
    session.setGranted('FileTransfer');
    const files = hostChannel(pc, 'files');
    session.files.send(waitingFile);
    expect(session.files.snapshot()?.step).toBe('waiting');
    session.stop();
    expect(session.files.snapshot()).toMatchObject({
      step: 'failed',
      message: 'The session ended.',
    });
    expect(files.viewerEnd.onmessage).toBeNull();
    expect(pc.close).toHaveBeenCalledOnce();
    expect(hub.handlers.size).toBe(0);
    await vi.advanceTimersByTimeAsync(connectionDeadlineMs * 2);
    expect(onEnded).not.toHaveBeenCalled();
  });
});

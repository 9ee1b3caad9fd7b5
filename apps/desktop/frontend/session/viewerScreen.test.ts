import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { allowsControl } from '../services/permissions';
import {
  deferred,
  FakeHub,
  fakeService,
  flush,
  sessionId,
  type SessionAnswer,
} from './fakePeerLink';
import { fakeStats, fakeStream, fakeViewerSession } from './fakeViewerSession';
import { connectFailedText, type PeerLinkContext } from './peerLink';
import {
  answerCountdownSeconds,
  isAudible,
  ViewerScreen,
  viewerPollMs,
  type Recording,
  type ViewerClose,
} from './viewerScreen';

const remoteId = '123456789';
const everything = 'ScreenView, Mouse, Keyboard, FileTransfer, Clipboard, Audio, Recording';
const active = (granted = everything): SessionAnswer => ({ status: 'Active', granted });
const pending: SessionAnswer = { status: 'Pending', granted: 'None' };

interface Options {
  answers?: SessionAnswer[];
  otherwise?: SessionAnswer;
  /** How the viewer session's start goes: by default it succeeds at once. */
  start?: () => Promise<void>;
  record?: (stream: MediaStream, prefix: string) => Recording;
  /** Prepares the service before the screen starts and reads it. */
  prepare?: (service: ReturnType<typeof fakeService>) => void;
}

/** A started screen over a fake service, hub and window; the clock is the test's. */
function opened({ answers = [], otherwise = pending, start, record, prepare }: Options = {}) {
  const service = fakeService(answers, otherwise);
  prepare?.(service);
  const hub = new FakeHub();
  const target = new EventTarget();
  const closes: ViewerClose[] = [];
  const { session, announced } = fakeViewerSession();
  let clock = 1_000;
  let context: PeerLinkContext | undefined;
  let onStream: ((stream: MediaStream) => void) | undefined;
  const startViewer = vi.fn(async (given: PeerLinkContext, streamTo: (s: MediaStream) => void) => {
    context = given;
    onStream = streamTo;
    await start?.();
    return session;
  });
  const recorder = { stop: vi.fn() };
  const leaveFullScreen = vi.fn(() => Promise.resolve());
  const screen = new ViewerScreen({
    api: service.api,
    hub,
    sessionId,
    remoteId,
    startViewer,
    record: record ?? vi.fn(() => recorder),
    leaveFullScreen,
    now: () => clock,
  });
  const dispose = screen.start(target, (close) => closes.push(close));
  return {
    ...service,
    hub,
    target,
    closes,
    session,
    announced,
    startViewer,
    recorder,
    leaveFullScreen,
    screen,
    dispose,
    state: () => screen.snapshot(),
    /** Moves the screen's own monotonic clock on by `ms`. */
    later(ms: number) {
      clock += ms;
    },
    /** The link, as the screen handed it to the viewer session. */
    link: () => {
      if (context === undefined) throw new Error('no viewer session was started');
      return context;
    },
    /** The host's picture arrives and the video learns its size. */
    async showPicture(received = fakeStream()) {
      onStream?.(received);
      screen.pictureShown({ width: 1280, height: 720 });
      await flush();
    },
    sent: () => session.input.mock.calls.map(([event]) => event),
  };
}

/** A screen whose session is active with `granted` and whose picture shows. */
async function connected(granted = everything, options: Options = {}) {
  const world = opened({ otherwise: active(granted), ...options });
  await flush();
  await world.showPicture();
  return world;
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('following the session', () => {
  it('reads at once, every 4000 ms, and when the hub says this session changed', async () => {
    const world = opened();
    await flush();
    expect(world.sessionReads()).toBe(1);
    await vi.advanceTimersByTimeAsync(viewerPollMs);
    expect(world.sessionReads()).toBe(2);
    world.hub.emit('sessionApproved', { id: sessionId });
    world.hub.emit('permissionsChanged', { id: sessionId });
    world.hub.emit('sessionApproved', { id: 'another' });
    await flush();
    expect(world.sessionReads()).toBe(4);
  });

  it('starts one viewer session once the session is active, and shows the picture', async () => {
    const world = opened({ answers: [pending], otherwise: active('ScreenView, Mouse') });
    await flush();
    expect(world.state().phase).toBe('waiting');
    expect(world.startViewer).not.toHaveBeenCalled();

    world.hub.emit('sessionApproved', { id: sessionId });
    await flush();
    expect(world.state().phase).toBe('connecting');
    expect(world.link()).toMatchObject({ sessionId, api: world.api, hub: world.hub });
    expect(world.session.setGranted).toHaveBeenLastCalledWith('ScreenView, Mouse');
    expect(world.state().session).toBe(world.session);
    expect(allowsControl(world.state().granted)).toBe(true);

    // A second approval and later reads that find it active start nothing more.
    world.hub.emit('sessionApproved', { id: sessionId });
    await vi.advanceTimersByTimeAsync(viewerPollMs);
    expect(world.startViewer).toHaveBeenCalledTimes(1);

    await world.showPicture();
    expect(world.state()).toMatchObject({
      phase: 'connected',
      picture: { width: 1280, height: 720 },
    });
  });

  it('takes the deadline and control from each read, and hands a changed grant on', async () => {
    const world = opened({
      answers: [{ status: 'Active', granted: 'ScreenView', mustEndAtUtc: '2027-01-03T12:00:00Z' }],
      otherwise: { status: 'Active', granted: 'ScreenView, Keyboard', mustEndAtUtc: null },
    });
    await flush();
    expect(world.state().deadline).toBe(Date.parse('2027-01-03T12:00:00Z'));
    expect(allowsControl(world.state().granted)).toBe(false);
    await vi.advanceTimersByTimeAsync(viewerPollMs);
    expect(world.state().deadline).toBeNull();
    expect(allowsControl(world.state().granted)).toBe(true);
    expect(world.session.setGranted).toHaveBeenLastCalledWith('ScreenView, Keyboard');
  });

  it('passes over a failed read, and a read that answers after a later one', async () => {
    const first = deferred<unknown>();
    const world = opened({ answers: [new Error('offline')], otherwise: active('ScreenView') });
    await flush();
    expect(world.state().phase).toBe('waiting');

    world.get.mockReturnValueOnce(first.promise);
    world.hub.emit('permissionsChanged', { id: sessionId });
    world.hub.emit('permissionsChanged', { id: sessionId });
    await flush();
    expect(world.state().granted).toBe('ScreenView');
    first.resolve({ status: 'Active', granted: 'ScreenView, Mouse' });
    await flush();
    expect(world.state().granted).toBe('ScreenView');
  });
});

describe('closing', () => {
  type World = ReturnType<typeof opened>;
  /** The next read of the session finds it ended with `endReason`. */
  const readFindsEnded = (endReason: string | null) => async (world: World) => {
    world.get.mockResolvedValueOnce({ status: 'Ended', endReason, granted: 'None' });
    await vi.advanceTimersByTimeAsync(viewerPollMs);
  };
  /** The session starts, then its link ends with `reason`. */
  const linkEnds = (reason: string) => async (world: World) => {
    world.get.mockResolvedValueOnce(active());
    await vi.advanceTimersByTimeAsync(viewerPollMs);
    world.link().onEnded(reason);
  };
  const cases: { name: string; close: (world: World) => void | Promise<void>; reason: string }[] = [
    {
      name: 'the hub ends the session',
      close: (world) => {
        world.hub.emit('sessionEnded', { id: sessionId, reason: 'rejected_by_owner' });
      },
      reason: 'rejected_by_owner',
    },
    {
      name: 'a read finds it ended',
      close: readFindsEnded('request_timeout'),
      reason: 'request_timeout',
    },
    {
      name: 'a read finds it ended without a reason',
      close: readFindsEnded(null),
      reason: 'ended',
    },
    {
      name: 'a read finds the two computers could not connect',
      close: readFindsEnded('connection_failed'),
      reason: 'connection_failed',
    },
    {
      name: 'the link could not connect',
      close: linkEnds(connectFailedText),
      reason: 'connection_failed',
    },
    {
      name: 'the link lost the service',
      close: linkEnds('server_unreachable'),
      reason: 'server_unreachable',
    },
    {
      name: 'the viewer cancels the request',
      close: (world) => {
        world.screen.end();
      },
      reason: 'ended_by_viewer',
    },
  ];

  it.each(cases)('reports once when $name', async ({ close, reason }) => {
    const world = opened();
    await flush();
    await close(world);
    world.hub.emit('sessionEnded', { id: sessionId, reason: 'ended_by_owner' });
    world.screen.end();
    expect(world.closes).toEqual([{ connected: false, reason }]);
    expect(world.leaveFullScreen).toHaveBeenCalledTimes(1);
  });

  it('tells the service when the viewer ends, without waiting for it', async () => {
    const world = await connected();
    world.post.mockReturnValue(new Promise(() => undefined));
    world.screen.end();
    expect(world.post.mock.calls).toEqual([[`/sessions/${sessionId}/end`]]);
    expect(world.closes).toEqual([{ connected: true, reason: 'ended_by_viewer' }]);
  });

  it.each([
    {
      failure: new Error('Peer configuration unavailable'),
      reason: 'Peer configuration unavailable',
    },
    { failure: 'refused', reason: 'Something went wrong.' },
  ])('reports a failed start with its text: $reason', async ({ failure, reason }) => {
    const world = opened({
      otherwise: active(),
      // A failure that is not an Error carries no text of its own.
      start: vi.fn<() => Promise<void>>().mockRejectedValue(failure),
    });
    await flush();
    expect(world.closes).toEqual([{ connected: false, reason }]);
  });
});

describe('the clock', () => {
  it('counts the owner down from 2:00 only while waiting, and never below 0', async () => {
    const world = opened();
    expect(world.state().countdown).toBe(answerCountdownSeconds);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(world.state().countdown).toBe(answerCountdownSeconds - 3);
    await vi.advanceTimersByTimeAsync(200_000);
    expect(world.state().countdown).toBe(0);
    expect(world.closes).toEqual([]);
  });

  it('counts the session time only while the picture shows', async () => {
    const world = opened({ otherwise: active(), start: () => new Promise(() => undefined) });
    await flush();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(world.state()).toMatchObject({ phase: 'connecting', elapsed: 0, countdown: 120 });
  });

  it('counts the seconds the picture has shown', async () => {
    const world = await connected();
    await vi.advanceTimersByTimeAsync(3_000);
    expect(world.state().elapsed).toBe(3);
  });
});

describe('input', () => {
  it('drops moves within 40 ms of the last one sent, and moves over a bar', async () => {
    const world = await connected();
    const moveAfter = (ms: number, x: number) => {
      world.later(ms);
      world.screen.pointerMove({ x, y: 0.5 });
    };
    world.screen.pointerMove({ x: 0.1, y: 0.5 });
    moveAfter(20, 0.2); // 20 ms after the last sent: dropped
    moveAfter(21, 0.3); // 41 ms: sent
    moveAfter(40, 0.4); // exactly 40 ms: dropped
    moveAfter(1, 0.5); // 41 ms: sent
    world.later(100);
    world.screen.pointerMove(undefined);
    expect(world.sent()).toEqual([
      { type: 'move', x: 0.1, y: 0.5 },
      { type: 'move', x: 0.3, y: 0.5 },
      { type: 'move', x: 0.5, y: 0.5 },
    ]);
  });

  it('sends the press point before the press, and the release once, wherever it happens', async () => {
    const world = await connected();
    expect(world.screen.buttonDown(0, undefined)).toBe(false);
    expect(world.screen.buttonDown(0, { x: 0.25, y: 0.75 })).toBe(true);
    world.target.dispatchEvent(new MouseEvent('mouseup', { button: 0 }));
    world.screen.buttonUp(0);
    world.screen.buttonUp(2);
    expect(world.sent()).toEqual([
      { type: 'move', x: 0.25, y: 0.75 },
      { type: 'button', button: 0, down: true },
      { type: 'button', button: 0, down: false },
    ]);
  });

  it('lets go of held keys, then held buttons, when the window or the picture loses focus', async () => {
    const world = await connected();
    world.screen.keyDown('Shift');
    world.screen.keyDown('a');
    world.screen.keyUp('a');
    world.screen.buttonDown(2, { x: 0.5, y: 0.5 });
    world.session.input.mockClear();

    world.target.dispatchEvent(new Event('blur'));
    world.screen.releaseHeld();
    world.screen.buttonUp(2);
    expect(world.sent()).toEqual([
      { type: 'key', key: 'Shift', down: false },
      { type: 'button', button: 2, down: false },
    ]);
  });

  it('sends a key release never seen going down, and the wheel as two steps or none', async () => {
    const world = await connected();
    world.screen.keyUp('Enter');
    for (const deltaY of [120, -3, 0]) world.screen.wheel(deltaY);
    expect(world.sent()).toEqual([
      { type: 'key', key: 'Enter', down: false },
      { type: 'wheel', delta: 2 },
      { type: 'wheel', delta: -2 },
      { type: 'wheel', delta: 0 },
    ]);
  });

  it('sends what the person does also when the host allows only viewing', async () => {
    const world = await connected('ScreenView, FileTransfer, Audio, Recording');
    expect(allowsControl(world.state().granted)).toBe(false);
    world.screen.pointerMove({ x: 0.5, y: 0.5 });
    world.screen.keyDown('a');
    expect(world.sent()).toHaveLength(2);
  });

  it('sends nothing before the viewer session exists', async () => {
    const world = opened();
    await flush();
    world.screen.pointerMove({ x: 0.5, y: 0.5 });
    world.screen.keyDown('a');
    world.screen.wheel(1);
    expect(world.session.input).not.toHaveBeenCalled();
  });
});

describe('sound', () => {
  it('is heard only while it is on, granted and received', async () => {
    const world = opened({ otherwise: active() });
    await flush();
    await world.showPicture(fakeStream(true));
    expect(isAudible(world.state())).toBe(false);
    world.screen.toggleSound();
    expect(isAudible(world.state())).toBe(true);
    world.get.mockResolvedValueOnce(active('ScreenView'));
    await vi.advanceTimersByTimeAsync(viewerPollMs);
    expect(isAudible(world.state())).toBe(false);
  });
});

describe('recording', () => {
  it('records the picture into a file named for the remote computer, and stops on request', async () => {
    const world = await connected();
    world.screen.toggleRecording();
    expect(world.state().recording).toBe(true);
    expect(world.announced.mock.calls).toEqual([[true]]);
    world.screen.toggleRecording();
    expect(world.recorder.stop).toHaveBeenCalledTimes(1);
    expect(world.announced.mock.calls).toEqual([[true], [false]]);
    expect(world.state().recording).toBe(false);
  });

  it('stops, saves and tells the host when the recording permission is taken away', async () => {
    const world = await connected();
    world.screen.toggleRecording();
    world.get.mockResolvedValueOnce(active('ScreenView, Mouse'));
    await vi.advanceTimersByTimeAsync(viewerPollMs);
    expect(world.recorder.stop).toHaveBeenCalledTimes(1);
    expect(world.announced.mock.calls).toEqual([[true], [false]]);
    expect(world.state().recording).toBe(false);
  });

  it('stops without telling the host when the screen goes away', async () => {
    const world = await connected();
    world.screen.toggleRecording();
    world.dispose();
    expect(world.recorder.stop).toHaveBeenCalledTimes(1);
    expect(world.announced.mock.calls).toEqual([[true]]);
  });

  it('shows why a recording cannot start, and leaves recording off', async () => {
    const world = await connected(everything, {
      record: () => {
        throw new Error('This session cannot be recorded.');
      },
    });
    world.screen.toggleRecording();
    expect(world.state()).toMatchObject({
      recording: false,
      message: 'This session cannot be recorded.',
    });
    expect(world.announced).not.toHaveBeenCalled();
  });

  it('records nothing without the permission', async () => {
    const world = await connected('ScreenView');
    world.screen.toggleRecording();
    expect(world.state().recording).toBe(false);
  });
});

describe('statistics', () => {
  it('reads the link every 2000 ms only while the panel is open', async () => {
    const world = await connected();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(world.session.stats).not.toHaveBeenCalled();

    world.screen.toggleStatistics();
    await vi.advanceTimersByTimeAsync(1_999);
    expect(world.state().statistics).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(world.state().statistics).toEqual(fakeStats);

    world.screen.toggleStatistics();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(world.session.stats).toHaveBeenCalledTimes(1);
  });
});

describe('going away', () => {
  it('leaves no session, timer or listener behind', async () => {
    const world = await connected();
    world.screen.toggleStatistics();
    world.screen.buttonDown(0, { x: 0.5, y: 0.5 });
    world.session.input.mockClear();
    world.dispose();
    expect(world.session.stop).toHaveBeenCalledTimes(1);
    expect(world.hub.listening()).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
    world.target.dispatchEvent(new MouseEvent('mouseup', { button: 0 }));
    world.target.dispatchEvent(new Event('blur'));
    expect(world.session.input).not.toHaveBeenCalled();
  });

  it('stops a viewer session whose start ends after the screen went away', async () => {
    const started = deferred();
    const world = opened({ otherwise: active(), start: () => started.promise });
    await flush();
    world.dispose();
    started.resolve();
    await flush();
    expect(world.session.stop).toHaveBeenCalledTimes(1);
    expect(world.closes).toEqual([]);
  });

  it('starts nothing from a read that answers after the screen went away', async () => {
    const read = deferred<unknown>();
    const world = opened({
      prepare: ({ get }) => {
        get.mockReturnValueOnce(read.promise);
      },
    });
    world.dispose();
    read.resolve(active());
    await flush();
    expect(world.startViewer).not.toHaveBeenCalled();
    expect(world.state().granted).toBe('');
  });

  it('starts afresh after a tear-down, passing over what the first start still reads', async () => {
    const first = deferred<unknown>();
    const world = opened({
      prepare: ({ get }) => {
        get.mockReturnValueOnce(first.promise);
      },
    });
    world.dispose();
    const again = world.screen.start(world.target, (close) => world.closes.push(close));
    first.resolve({ status: 'Ended', endReason: 'rejected_by_owner', granted: 'None' });
    await flush();
    expect(world.closes).toEqual([]);
    expect(world.sessionReads()).toBe(2);
    again();
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { InputEvent } from '../services/inputEvent';
import type { NativeBridge } from '../services/nativeBridge';
import { defaultQuality, qualityPresets, type QualityPreset } from '../services/qualityPresets';
import {
  deferred,
  type Deferred,
  description,
  FakeHub,
  type FakePeerConnection,
  flush,
  fakePeerConnections,
  fakeService,
  sessionId,
  unanswered,
  type SessionAnswer,
  waitingFile,
} from './fakePeerLink';
import { grantRefreshMs, startHostSession } from './hostSession';
import { pictureFitMs, shortReadings } from './pictureFit';
import { statusPollMs } from './peerLink';

/** A captured track: it ends only when the test says so, and stopping it fires nothing. */
class FakeTrack extends EventTarget {
  enabled = true;
  readonly stop = vi.fn();

  constructor(
    readonly kind: 'audio' | 'video',
    readonly settings: MediaTrackSettings = {},
  ) {
    super();
  }

  getSettings(): MediaTrackSettings {
    return this.settings;
  }
}

/**
 * A captured screen of the `surface` the person picked (null when the web view names none), with
 * the computer's sound.
 */
function capture(surface: string | null) {
  const video = new FakeTrack('video', surface === null ? {} : { displaySurface: surface });
  const audio = new FakeTrack('audio');
  const stream = {
    getTracks: () => [video, audio],
    getVideoTracks: () => [video],
    getAudioTracks: () => [audio],
  } as unknown as MediaStream;
  return { stream, video, audio };
}

/** The native side, as spies. */
function fakeNative() {
  return {
    grantInput: vi.fn<(mouse: boolean, keyboard: boolean) => Promise<void>>(() =>
      Promise.resolve(),
    ),
    revokeInput: vi.fn<() => Promise<void>>(() => Promise.resolve()),
    applyInput: vi.fn<(event: InputEvent) => Promise<void>>(() => Promise.resolve()),
    bringToFront: vi.fn<() => Promise<void>>(() => Promise.resolve()),
    keepOnTop: vi.fn<(on: boolean) => Promise<void>>(() => Promise.resolve()),
  };
}

/**
 * The bridge the engine is given, forwarding to `native`. A spy watches each promise it returns,
 * which counts as handling it; the bridge hands over a fresh one instead, so that a refusal the
 * engine leaves unhandled is reported.
 */
function bridgeTo(native: ReturnType<typeof fakeNative>): NativeBridge {
  return {
    grantInput: (mouse, keyboard) => native.grantInput(mouse, keyboard).then(),
    revokeInput: () => native.revokeInput().then(),
    applyInput: (event) => native.applyInput(event).then(),
    bringToFront: () => native.bringToFront().then(),
    keepOnTop: (on) => native.keepOnTop(on).then(),
  };
}

interface Setup {
  readonly granted?: string;
  readonly surface?: string | null;
  readonly preset?: QualityPreset;
  /** The session reads the link's poll gets, in order; later reads never settle. */
  readonly answers?: SessionAnswer[];
}

/** Everything a host session is started with, not yet started. */
function host({
  granted = 'ScreenView',
  surface = 'monitor',
  preset = defaultQuality,
  answers = [],
}: Setup = {}) {
  const hub = new FakeHub();
  const service = fakeService(answers, unanswered);
  const native = fakeNative();
  const onEnded = vi.fn<(reason: string) => void>();
  const { stream, video, audio } = capture(surface);
  const peers = fakePeerConnections();
  const start = () =>
    startHostSession(
      { hub, api: service.api, sessionId, onEnded, native: bridgeTo(native) },
      stream,
      granted,
      preset,
      peers.create,
    );
  return { hub, service, native, onEnded, stream, video, audio, peers, start };
}

/** A started host session whose link is connected, so its deadline never ends a test. */
async function started(setup: Setup = {}) {
  const parts = host(setup);
  const session = await parts.start();
  const pc = parts.peers.last();
  pc.changeState('connected');
  return { ...parts, session, pc, control: pc.channel('control').near };
}

const active = (granted: string): SessionAnswer => ({ status: 'Active', granted });

/** Lets the link's next status poll happen. */
const poll = () => vi.advanceTimersByTimeAsync(statusPollMs);

const move = { type: 'move', x: 0.25, y: 0.75 };
const button = { type: 'button', button: 0, down: true };
const wheel = { type: 'wheel', delta: -120 };
const key = { type: 'key', key: 'a', down: true };

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('starting', () => {
  it('makes control, files and extras in order, then adds the picture and the sound, before any offer, and resolves once kept on top', async () => {
    const { native, hub, peers, stream, start } = host();
    const raised = deferred();
    native.keepOnTop.mockReturnValueOnce(raised.promise);
    let resolved = false;
    const starting = start().then(() => {
      resolved = true;
    });
    await flush();
    expect(native.keepOnTop.mock.calls).toEqual([[true]]);
    // The viewer's beacon may well arrive while the window is still being raised.
    await hub.deliver('ready', 'viewer', null);
    await flush();

    const pc = peers.last();
    expect(pc.steps).toEqual([
      'channel control',
      'channel files',
      'channel extras',
      'track video',
      'track audio',
      'create offer',
      'local offer',
    ]);
    expect(pc.channels.map(({ options }) => options)).toEqual([
      { ordered: true },
      { ordered: true },
      { ordered: true },
    ]);
    // Each track goes with the stream, so that the viewer receives them as one.
    expect(pc.senders.map(({ streams }) => streams)).toEqual([[stream], [stream]]);
    expect(resolved).toBe(false);
    raised.resolve();
    await starting;
    expect(resolved).toBe(true);
  });

  it('still shares when the window cannot be kept on top', async () => {
    const { native, start } = host();
    native.keepOnTop.mockRejectedValueOnce(new Error('no window'));
    await expect(start()).resolves.toMatchObject({ wholeScreen: true, hasSound: true });
  });

  it('fails with the error of the ICE-server read and never grants afterwards', async () => {
    const { service, native, start } = host({ granted: 'Mouse, Keyboard' });
    const refused = new Error('service unavailable');
    service.get.mockRejectedValueOnce(refused);
    await expect(start()).rejects.toBe(refused);
    await vi.advanceTimersByTimeAsync(grantRefreshMs * 3);
    expect(native.grantInput).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('the native grant', () => {
  it.each([
    ['Mouse, Keyboard', 'the whole monitor', 'monitor', [true, true]],
    ['ScreenView, Keyboard', 'the whole monitor', 'monitor', [false, true]],
    ['Mouse', 'a screen that names no surface', null, [true, false]],
  ] as const)(
    'with "%s" granted on %s, is given at once and renewed every 10 s',
    async (granted, _case, surface, flags) => {
      const { native, session } = await started({ granted, surface });
      expect(session.wholeScreen).toBe(true);
      expect(native.grantInput.mock.calls).toEqual([flags]);
      await vi.advanceTimersByTimeAsync(grantRefreshMs - 1);
      expect(native.grantInput).toHaveBeenCalledOnce();
      await vi.advanceTimersByTimeAsync(1 + grantRefreshMs * 2);
      expect(native.grantInput.mock.calls).toEqual([flags, flags, flags, flags]);
      expect(native.revokeInput).not.toHaveBeenCalled();
    },
  );

  it('is left to lapse by the renewal, never revoked by it, when the list gives no control', async () => {
    const { native } = await started({ granted: 'ScreenView, FileTransfer' });
    // The one revoke is the start's own apply.
    expect(native.revokeInput).toHaveBeenCalledOnce();
    await vi.advanceTimersByTimeAsync(grantRefreshMs * 3);
    expect(native.revokeInput).toHaveBeenCalledOnce();
    expect(native.grantInput).not.toHaveBeenCalled();
  });

  it('is asked for again at the next renewal when the native side refused it', async () => {
    const { native } = await started({ granted: 'Mouse' });
    native.grantInput.mockRejectedValueOnce(new Error('input is locked'));
    await vi.advanceTimersByTimeAsync(grantRefreshMs * 2);
    expect(native.grantInput.mock.calls).toEqual([
      [true, false],
      [true, false],
      [true, false],
    ]);
  });

  it.each(['window', 'browser'])(
    'is never given for a %s share, which revokes at every apply',
    async (surface) => {
      const everything = 'Mouse, Keyboard';
      const { native, session } = await started({
        granted: everything,
        surface,
        answers: [active(everything)],
      });
      expect(session.wholeScreen).toBe(false);
      expect(native.revokeInput).toHaveBeenCalledTimes(1);
      await poll();
      expect(native.revokeInput).toHaveBeenCalledTimes(2);
      session.restrict(everything);
      expect(native.revokeInput).toHaveBeenCalledTimes(3);
      await vi.advanceTimersByTimeAsync(grantRefreshMs * 3);
      expect(native.grantInput).not.toHaveBeenCalled();
    },
  );
});

describe('control messages', () => {
  it.each([
    ['Keyboard', key, true],
    ['Keyboard', move, false],
    ['Keyboard', button, false],
    ['Keyboard', wheel, false],
    ['Mouse', move, true],
    ['Mouse', button, true],
    ['Mouse', wheel, true],
    ['Mouse', { type: 'pinch', scale: 2 }, true],
    ['Mouse', { x: 0.5 }, true],
    ['Mouse', key, false],
    ['ScreenView', move, false],
    ['ScreenView', key, false],
  ])('with "%s" granted, %j reaches the native side: %s', async (granted, event, reaches) => {
    const { native, control } = await started({ granted });
    control.receive(JSON.stringify(event));
    expect(native.applyInput.mock.calls).toEqual(reaches ? [[event]] : []);
  });

  it.each(['not json', '{"type":', 'null', '5', 'true', '[]', '"x"'])(
    'drops the text %s without throwing',
    async (text) => {
      const { native, control } = await started({ granted: 'Mouse, Keyboard' });
      expect(() => {
        control.receive(text);
      }).not.toThrow();
      expect(native.applyInput).not.toHaveBeenCalled();
    },
  );
});

describe('offering', () => {
  it('offers once, at the first ready, as the host', async () => {
    const { hub, pc } = await started();
    expect(hub.sent('offer')).toEqual([]);
    await hub.deliver('ready', 'viewer', null);
    await flush();
    expect(hub.signal).toHaveBeenCalledWith(
      sessionId,
      'offer',
      JSON.stringify({ role: 'host', data: description('offer') }),
    );
    // Beacons sent before the viewer had the offer still arrive, before and after its answer.
    await hub.deliver('ready', 'viewer', null);
    await flush();
    await hub.deliver('answer', 'viewer', description('answer'));
    await hub.deliver('ready', 'viewer', null);
    await flush();
    expect(pc.createOffer).toHaveBeenCalledOnce();
    expect(hub.sent('offer')).toHaveLength(1);
  });

  it('makes one offer for two readies that arrive together', async () => {
    const { hub, pc } = await started();
    await Promise.all([hub.deliver('ready', 'viewer', null), hub.deliver('ready', 'viewer', null)]);
    await flush();
    expect(pc.createOffer).toHaveBeenCalledOnce();
    expect(hub.sent('offer')).toHaveLength(1);
  });

  it.each([
    ['takes', () => Promise.resolve()],
    ['refuses', () => Promise.reject(new DOMException('refused', 'InvalidModificationError'))],
  ])(
    "then puts the preset on the picture's first encoding, which the stack %s",
    async (_case, outcome) => {
      const preset = qualityPresets[0];
      const { hub, pc } = await started({ preset });
      const picture = pc.sender('video');
      picture.setParameters.mockImplementationOnce(outcome);
      await hub.deliver('ready', 'viewer', null);
      await flush();
      expect(picture.setParameters.mock.calls).toEqual([[picture.parameters]]);
      expect(picture.parameters.encodings[0]).toEqual({
        maxBitrate: preset.maxBitrate,
        maxFramerate: preset.maxFramerate,
        scaleResolutionDownBy: preset.scale,
      });
      const [offerSent = Infinity] = hub.signal.mock.invocationCallOrder;
      const [encodingSet = -Infinity] = picture.setParameters.mock.invocationCallOrder;
      expect(encodingSet).toBeGreaterThan(offerSent);
      expect(pc.sender('audio').setParameters).not.toHaveBeenCalled();
    },
  );

  it('offers at the next ready when making the offer failed', async () => {
    const { hub, pc } = await started();
    pc.createOffer.mockRejectedValueOnce(new DOMException('refused', 'OperationError'));
    await hub.deliver('ready', 'viewer', null);
    await flush();
    expect(hub.sent('offer')).toEqual([]);
    await hub.deliver('ready', 'viewer', null);
    await flush();
    expect(hub.sent('offer')).toHaveLength(1);
  });

  it('sends no offer when stopped while making one', async () => {
    const { hub, session, pc } = await started();
    const made = deferred();
    pc.createOffer.mockImplementationOnce(async () => {
      await made.promise;
      return description('offer');
    });
    await hub.deliver('ready', 'viewer', null);
    session.stop();
    // The closed peer connection refuses the offer as its description.
    made.resolve();
    await flush();
    expect(pc.createOffer).toHaveBeenCalledOnce();
    expect(hub.sent('offer')).toEqual([]);
  });
});

describe('the picture on a narrow link', () => {
  /** The link's report as the stack gives it, estimating what the host may send. */
  const estimate = (pc: FakePeerConnection, availableBps: number) => {
    pc.statsEntries = [
      { type: 'transport', selectedCandidatePairId: 'in-use' },
      { type: 'candidate-pair', id: 'in-use', availableOutgoingBitrate: availableBps },
    ];
  };
  /** From now on, the down-scaling that each setting of the picture's encoding asks for. */
  const scalings = (pc: FakePeerConnection) => {
    const asked: (number | undefined)[] = [];
    pc.sender('video').setParameters.mockImplementation((parameters) => {
      const { encodings } = parameters as { encodings: RTCRtpEncodingParameters[] };
      asked.push(encodings[0]?.scaleResolutionDownBy);
      return Promise.resolve();
    });
    return asked;
  };

  it('shrinks as far as the link needs and grows back a step at each reading', async () => {
    const { pc, session } = await started({ preset: qualityPresets[2] });
    const asked = scalings(pc);
    estimate(pc, 300_000);
    // A shortage of two readings may be the estimate still climbing; the third one shrinks.
    await vi.advanceTimersByTimeAsync(pictureFitMs * (shortReadings - 1));
    expect(asked).toEqual([]);
    await vi.advanceTimersByTimeAsync(pictureFitMs);
    expect(asked).toEqual([3]);
    estimate(pc, 5_000_000);
    await vi.advanceTimersByTimeAsync(pictureFitMs * 4);
    expect(asked).toEqual([3, 2, 1.5, 1]);
    session.stop();
    estimate(pc, 300_000);
    await vi.advanceTimersByTimeAsync(pictureFitMs * 2);
    expect(asked).toEqual([3, 2, 1.5, 1]);
  });

  it('tries again when the stack refuses, and an offer made later keeps the fitted size', async () => {
    const { hub, pc } = await started({ preset: qualityPresets[2] });
    const picture = pc.sender('video');
    const asked = scalings(pc);
    picture.setParameters.mockRejectedValueOnce(new DOMException('busy', 'InvalidStateError'));
    estimate(pc, 300_000);
    await vi.advanceTimersByTimeAsync(pictureFitMs * (shortReadings + 1));
    // The refused setting asked for 3 as well; the one after it took.
    expect(picture.setParameters).toHaveBeenCalledTimes(2);
    expect(asked).toEqual([3]);
    await hub.deliver('ready', 'viewer', null);
    await flush();
    expect(picture.parameters.encodings[0]?.scaleResolutionDownBy).toBe(3);
  });
});

describe('the granted list', () => {
  it.each(['None', ''])('found as "%s" takes control away', async (list) => {
    const { native, control } = await started({
      granted: 'Mouse, Keyboard',
      answers: [active(list)],
    });
    // Even when the native side refuses the revoke, nothing more is let through from here.
    native.revokeInput.mockRejectedValueOnce(new Error('input is locked'));
    await poll();
    expect(native.revokeInput).toHaveBeenCalledOnce();
    control.receive(JSON.stringify(move));
    control.receive(JSON.stringify(key));
    expect(native.applyInput).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(grantRefreshMs);
    // Only the start's own grant.
    expect(native.grantInput).toHaveBeenCalledOnce();
  });

  it('stays within what the host allows while the service still lists more, and follows what the host allows again at once', async () => {
    const everything = 'ScreenView, Mouse, Keyboard';
    const { native, control, session } = await started({
      granted: everything,
      answers: [active(everything), active(everything), active('ScreenView, Mouse')],
    });
    session.restrict('ScreenView, Keyboard');
    expect(native.grantInput).toHaveBeenLastCalledWith(false, true);
    await poll();
    expect(native.grantInput).toHaveBeenLastCalledWith(false, true);
    control.receive(JSON.stringify(move));
    expect(native.applyInput).not.toHaveBeenCalled();

    session.restrict(everything);
    expect(native.grantInput).toHaveBeenLastCalledWith(true, true);
    control.receive(JSON.stringify(move));
    expect(native.applyInput.mock.calls).toEqual([[move]]);
    await poll();
    expect(native.grantInput).toHaveBeenLastCalledWith(true, true);

    // What the service takes away goes whatever the host allows.
    await poll();
    expect(native.grantInput).toHaveBeenLastCalledWith(true, false);
  });

  it('cancels the running transfer once file transfer is taken away', async () => {
    const { session, pc } = await started({
      granted: 'FileTransfer',
      answers: [active('FileTransfer'), active('ScreenView')],
    });
    session.files.send(waitingFile);
    await poll();
    expect(session.files.snapshot()?.step).toBe('waiting');
    await poll();
    expect(session.files.snapshot()).toMatchObject({ step: 'failed', message: 'Cancelled.' });
    expect(pc.channel('files').near.sentMessages()).toContainEqual({ t: 'cancel' });
  });

  it.each([
    ['Clipboard', { clip: 'from the viewer', recording: false }],
    ['Recording', { clip: null, recording: true }],
    ['ScreenView', { clip: null, recording: false }],
  ])('found as "%s" keeps only what it allows of the extras', async (list, kept) => {
    const { session, pc } = await started({
      granted: 'Clipboard, Recording',
      answers: [active(list)],
    });
    const extras = pc.channel('extras').near;
    extras.receive(JSON.stringify({ t: 'clip', text: 'from the viewer' }));
    extras.receive(JSON.stringify({ t: 'rec', on: true }));
    expect(session.extras.snapshot()).toMatchObject({ clip: 'from the viewer', recording: true });
    await poll();
    expect(session.extras.snapshot()).toMatchObject(kept);
  });

  it('switches the sound with Audio and keeps the track', async () => {
    const { session, audio, pc } = await started({
      granted: 'ScreenView',
      answers: [active('ScreenView, Audio'), active('ScreenView')],
    });
    expect(session.hasSound).toBe(true);
    expect(audio.enabled).toBe(false);
    await poll();
    expect(audio.enabled).toBe(true);
    await poll();
    expect(audio.enabled).toBe(false);
    session.restrict('ScreenView, Audio');
    expect(audio.enabled).toBe(true);
    expect(audio.stop).not.toHaveBeenCalled();
    expect(pc.removeTrack).not.toHaveBeenCalled();
  });
});

describe('the end', () => {
  it.each([
    [
      'succeeds',
      (request: Deferred) => {
        request.resolve();
      },
    ],
    [
      'fails',
      (request: Deferred) => {
        request.reject(new Error('offline'));
      },
    ],
  ])(
    'of the picture ends the session at the service, and once that %s, with the reason the service reads',
    async (_case, settle) => {
      const { service, video, onEnded, native } = await started({
        granted: 'Mouse, Keyboard',
        answers: [{ status: 'Ended', endReason: 'host_ended' }],
      });
      const request = deferred();
      service.post.mockReturnValueOnce(request.promise);
      video.dispatchEvent(new Event('ended'));
      await flush();
      expect(service.post.mock.calls).toEqual([[`/sessions/${sessionId}/end`]]);
      expect(service.sessionReads()).toBe(0);
      settle(request);
      await flush();
      expect(service.sessionReads()).toBe(1);
      expect(onEnded.mock.calls).toEqual([['host_ended']]);
      expect(native.revokeInput).toHaveBeenCalled();
    },
  );

  it('cleans up before telling the caller when the link ends by itself', async () => {
    const { session, native, onEnded, video, audio, pc } = await started({
      granted: 'Mouse, Keyboard, FileTransfer',
      answers: [{ status: 'Ended', endReason: 'viewer_ended' }],
    });
    session.files.send(waitingFile);
    const cleanedUp = () => ({
      revoked: native.revokeInput.mock.calls.length > 0,
      lowered: native.keepOnTop.mock.calls.some(([on]) => !on),
      tracksStopped: video.stop.mock.calls.length > 0 && audio.stop.mock.calls.length > 0,
      transfer: session.files.snapshot()?.message,
    });
    const seenAtEnd: ReturnType<typeof cleanedUp>[] = [];
    onEnded.mockImplementation(() => {
      seenAtEnd.push(cleanedUp());
    });
    await poll();
    expect(onEnded.mock.calls).toEqual([['viewer_ended']]);
    expect(seenAtEnd).toEqual([
      { revoked: true, lowered: true, tracksStopped: true, transfer: 'The session ended.' },
    ]);
    pc.channel('control').near.receive(JSON.stringify(move));
    expect(native.applyInput).not.toHaveBeenCalled();
    session.stop();
    expect(onEnded).toHaveBeenCalledOnce();
  });

  it('by stop is final, may come twice, and tells no one', async () => {
    const { session, native, onEnded, video, audio, pc, hub, control } = await started({
      granted: 'Mouse, Keyboard, FileTransfer',
      answers: [{ status: 'Ended', endReason: 'viewer_ended' }],
    });
    session.files.send(waitingFile);
    // The window may be gone by now; its refusals must not escape.
    native.revokeInput.mockRejectedValue(new Error('no window'));
    native.keepOnTop.mockRejectedValue(new Error('no window'));
    session.stop();
    expect(() => {
      session.stop();
    }).not.toThrow();
    await flush();

    expect(pc.close).toHaveBeenCalledOnce();
    expect(hub.handlers.size).toBe(0);
    expect(native.revokeInput).toHaveBeenCalled();
    expect(native.keepOnTop).toHaveBeenLastCalledWith(false);
    expect(video.stop).toHaveBeenCalled();
    expect(audio.stop).toHaveBeenCalled();
    expect(session.files.snapshot()).toMatchObject({
      step: 'failed',
      message: 'The session ended.',
    });
    expect(pc.channel('files').near.onmessage).toBeNull();

    control.receive(JSON.stringify(move));
    control.receive(JSON.stringify(key));
    const grants = native.grantInput.mock.calls.length;
    // A switch changed after the end opens no fresh grant.
    session.restrict('Mouse, Keyboard');
    control.receive(JSON.stringify(move));
    await vi.advanceTimersByTimeAsync(grantRefreshMs * 6);
    expect(native.applyInput).not.toHaveBeenCalled();
    expect(native.grantInput).toHaveBeenCalledTimes(grants);
    expect(onEnded).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });
});

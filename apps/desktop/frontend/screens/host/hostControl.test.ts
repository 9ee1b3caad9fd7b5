import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, type ApiClient } from '../../services/apiClient';
import { AppStore } from '../../services/appStore';
import type { NativeBridge } from '../../services/nativeBridge';
import { qualityPresets } from '../../services/qualityPresets';
import type { Session } from '../../services/records';
import type { HubEventName, HubEvents } from '../../services/sessionHub';
import { deferred, flush } from '../../session/fakePeerLink';
import type { HostSession } from '../../session/hostSession';
import {
  blockedMessage,
  connectionFailedMessage,
  endedMessage,
  HostControl,
  incomingPollMs,
  type HostControlServices,
} from './hostControl';
import { everything, incomingRequest, thisComputer } from './fakeHosting';
import { noToggles } from './permissionToggles';

/** The hub as the controller uses it: the test delivers events and goes off and on line. */
class FakeRequestHub {
  online = true;
  readonly handlers = new Map<string, Set<(argument: never) => void>>();
  readonly #observers = new Set<() => void>();
  readonly signal = vi.fn(() => Promise.resolve());

  on<E extends HubEventName>(event: E, handler: (argument: HubEvents[E]) => void): void {
    const set = this.handlers.get(event) ?? new Set();
    set.add(handler);
    this.handlers.set(event, set);
  }

  off<E extends HubEventName>(event: E, handler: (argument: HubEvents[E]) => void): void {
    this.handlers.get(event)?.delete(handler);
  }

  subscribe = (observer: () => void) => {
    this.#observers.add(observer);
    return () => this.#observers.delete(observer);
  };

  deliver<E extends HubEventName>(event: E, argument: HubEvents[E]): void {
    for (const handler of this.handlers.get(event) ?? []) handler(argument as never);
  }

  setOnline(online: boolean): void {
    this.online = online;
    for (const observer of this.#observers) observer();
  }

  listening(): number {
    return [...this.handlers.values()].reduce((count, set) => count + set.size, 0);
  }
}

/** A shared session's handle, as spies. */
function fakeHandle(hasSound = true) {
  return {
    stats: vi.fn(() => Promise.resolve({ kbps: 0, rttMs: null })),
    stop: vi.fn(),
    restrict: vi.fn<(list: string) => void>(),
    files: {},
    extras: {},
    hasSound,
    wholeScreen: true,
  };
}

/** A captured screen whose tracks say whether they were stopped. */
function fakeStream() {
  const tracks = [{ stop: vi.fn() }, { stop: vi.fn() }];
  return { stream: { getTracks: () => tracks } as unknown as MediaStream, tracks };
}

/**
 * A controller over fakes: the service answers the incoming list from `incoming`, reads and
 * approvals with the session as granted, and every other call with nothing.
 */
function controller() {
  const hub = new FakeRequestHub();
  const store = new AppStore();
  let incoming: Session[] = [];
  let shown: Session | undefined;
  const get = vi.fn((path: string): Promise<unknown> => {
    if (path === '/sessions/incoming') return Promise.resolve(incoming);
    return Promise.resolve(
      incomingRequest({ status: 'Active', granted: shown?.granted ?? 'None' }),
    );
  });
  const post = vi.fn((path: string, body?: unknown): Promise<unknown> => {
    if (path.endsWith('/approve')) {
      const { permissions } = body as { permissions: string };
      return Promise.resolve(incomingRequest({ status: 'Active', granted: permissions }));
    }
    return Promise.resolve(undefined);
  });
  const put = vi.fn<(path: string, body: unknown) => Promise<unknown>>(() =>
    Promise.resolve(undefined),
  );
  const api = { get, post, put } as unknown as ApiClient;
  const bringToFront = vi.fn(() => Promise.resolve());
  const native = { bringToFront } as unknown as NativeBridge;
  const { stream, tracks } = fakeStream();
  const capture = vi.fn<(sound: boolean) => Promise<MediaStream>>(() => Promise.resolve(stream));
  const handle = fakeHandle();
  let ended: ((reason: string) => void) | undefined;
  const startHost = vi.fn<HostControlServices['startHost']>((context) => {
    ended = context.onEnded;
    return Promise.resolve(handle as unknown as HostSession);
  });
  const hotkey: { release: () => Promise<void>; stop: () => void } = {
    release: vi.fn(() => Promise.resolve()),
    stop: () => undefined,
  };
  const holdStopHotkey = vi.fn((stop: () => void) => {
    hotkey.stop = stop;
    return hotkey;
  });
  const services: HostControlServices = {
    api,
    hub,
    native,
    store,
    publicId: thisComputer,
    capture,
    startHost,
    holdStopHotkey,
  };
  const control = new HostControl(services);
  const tearDown = control.start();
  return {
    control,
    tearDown,
    hub,
    store,
    get,
    post,
    put,
    bringToFront,
    capture,
    tracks,
    handle,
    startHost,
    hotkey,
    holdStopHotkey,
    /** The service lists `list` as waiting from now on. */
    waiting: (list: Session[]) => {
      incoming = list;
    },
    /** Offers `offered` through the hub, as the service sends a new request. */
    offer: (offered: Session) => {
      shown = offered;
      hub.deliver('sessionRequested', offered);
    },
    /** The shared session ends by itself with `reason`. */
    endByItself: (reason: string) => {
      ended?.(reason);
    },
    posted: () => post.mock.calls.map(([path]) => path),
  };
}

type Controller = ReturnType<typeof controller>;

/** A controller sharing its screen after accepting `offered` with the switches it was given. */
async function hosting(
  offered = incomingRequest(),
  tick: (parts: Controller) => void = () => undefined,
) {
  const parts = controller();
  await flush();
  parts.offer(offered);
  tick(parts);
  await parts.control.accept();
  return parts;
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('offers', () => {
  it.each<[string, boolean, HubEventName, Partial<Session>]>([
    ['a request for this computer', true, 'sessionRequested', {}],
    ['a session that starts on this computer', true, 'sessionStarted', { granted: 'ScreenView' }],
    [
      'a request for another computer of the account',
      false,
      'sessionRequested',
      { devicePublicId: '555666777' },
    ],
  ])('%s is shown: %s', async (_case, shown, event, change) => {
    const { control, hub, bringToFront, store } = controller();
    await flush();
    hub.deliver(event as 'sessionRequested', incomingRequest(change));
    expect(control.snapshot().request?.id === 'r-1').toBe(shown);
    expect(store.snapshot().hosting).toBe(shown);
    expect(bringToFront).toHaveBeenCalledTimes(shown ? 1 : 0);
  });

  it('keeps the switches for the shown request, resets them for a new one, and raises the window each time', async () => {
    const { control, offer, bringToFront } = controller();
    await flush();
    offer(incomingRequest());
    control.setToggle('files', true);
    offer(incomingRequest({ displayName: 'Ada H.' }));
    expect(control.snapshot()).toMatchObject({
      toggles: { ...noToggles, files: true },
      request: { displayName: 'Ada H.' },
    });
    offer(incomingRequest({ id: 'r-2' }));
    expect(control.snapshot()).toMatchObject({ toggles: noToggles, request: { id: 'r-2' } });
    expect(bringToFront).toHaveBeenCalledTimes(3);
  });

  it('are ignored while a session is shared', async () => {
    const { control, offer } = await hosting();
    offer(incomingRequest({ id: 'r-2' }));
    expect(control.snapshot().request).toBeNull();
    expect(control.snapshot().active?.id).toBe('r-1');
  });
});

describe('the poll of waiting requests', () => {
  const polls = (get: Controller['get']) =>
    get.mock.calls.filter(([path]) => path === '/sessions/incoming').length;

  it('runs at once and every 3000 ms, offers the first request for this computer, and pauses while one is shown', async () => {
    const { control, get, waiting } = controller();
    await flush();
    expect(polls(get)).toBe(1);
    waiting([
      incomingRequest({ id: 'other', devicePublicId: '555666777' }),
      incomingRequest({ id: 'mine' }),
    ]);
    await vi.advanceTimersByTimeAsync(incomingPollMs);
    expect(polls(get)).toBe(2);
    expect(control.snapshot().request?.id).toBe('mine');
    await vi.advanceTimersByTimeAsync(incomingPollMs * 3);
    expect(polls(get)).toBe(2);
  });

  it('runs again each time the hub is back, and shrugs off a failed read', async () => {
    const { control, get, hub, waiting } = controller();
    await flush();
    waiting([incomingRequest()]);
    get.mockRejectedValueOnce(new Error('offline'));
    hub.setOnline(false);
    hub.setOnline(true);
    await flush();
    expect(polls(get)).toBe(2);
    expect(control.snapshot().request).toBeNull();
    hub.setOnline(false);
    hub.setOnline(true);
    await flush();
    expect(polls(get)).toBe(3);
    expect(control.snapshot().request?.id).toBe('r-1');
  });
});

describe('accepting', () => {
  it('captures the screen, approves what the switches give, and shares it at the quality in force', async () => {
    const { control, capture, post, startHost, handle, store, holdStopHotkey } = await hosting(
      incomingRequest(),
      ({ control: asked, store: settings }) => {
        asked.setToggle('files', true);
        asked.setToggle('sound', true);
        settings.snapshot().setQuality(qualityPresets[0]);
      },
    );
    expect(capture.mock.calls).toEqual([[true]]);
    expect(post.mock.calls).toEqual([
      ['/sessions/r-1/approve', { permissions: 'ScreenView, FileTransfer, Audio' }],
    ]);
    const [context, , granted, preset] = startHost.mock.calls[0] ?? [];
    expect(context).toMatchObject({ sessionId: 'r-1' });
    expect(granted).toBe('ScreenView, FileTransfer, Audio');
    expect(preset).toBe(qualityPresets[0]);
    expect(control.snapshot()).toMatchObject({
      request: null,
      accepting: false,
      message: '',
      active: {
        id: 'r-1',
        who: 'Ada Helper (987654321)',
        requested: everything,
        granted: 'ScreenView, FileTransfer, Audio',
        handle,
      },
    });
    expect(store.snapshot().hosting).toBe(true);
    expect(holdStopHotkey).toHaveBeenCalledOnce();
  });

  it.each<[string, Partial<Session>, string]>([
    [
      'a guest without a computer ID',
      { isGuest: true, viewerPublicId: '' },
      'Ada Helper (Guest, not signed in)',
    ],
    ['an account without a computer ID', { viewerPublicId: '' }, 'Ada Helper (ada@example.com)'],
  ])('names %s by who they are', async (_case, change, who) => {
    const { control } = await hosting(incomingRequest(change));
    expect(control.snapshot().active?.who).toBe(who);
  });

  it('asks only for the mouse when control is given to a request that asked for the mouse alone', async () => {
    const { post } = await hosting(
      incomingRequest({ requested: 'ScreenView, Mouse' }),
      ({ control }) => {
        control.setToggle('control', true);
      },
    );
    expect(post.mock.calls).toEqual([
      ['/sessions/r-1/approve', { permissions: 'ScreenView, Mouse' }],
    ]);
  });

  it.each<[string, string, boolean]>([
    ['with sound', 'ScreenView, Audio', true],
    ['without sound', 'ScreenView, Mouse', false],
  ])(
    'reads a request granted already %s instead of approving it',
    async (_case, granted, sound) => {
      const { capture, get, post, startHost } = await hosting(
        incomingRequest({ status: 'Active', granted }),
        ({ control }) => {
          // The switches have no say over what the owner enrolled.
          control.setToggle('sound', !sound);
        },
      );
      expect(capture.mock.calls).toEqual([[sound]]);
      expect(get).toHaveBeenCalledWith('/sessions/r-1');
      expect(post).not.toHaveBeenCalled();
      expect(startHost.mock.calls[0]?.[2]).toBe(granted);
    },
  );

  it('starts once for a second press while the first is under way', async () => {
    const parts = controller();
    await flush();
    parts.offer(incomingRequest());
    const picked = deferred();
    parts.capture.mockImplementationOnce(async () => {
      await picked.promise;
      return fakeStream().stream;
    });
    const first = parts.control.accept();
    expect(parts.control.snapshot().accepting).toBe(true);
    await parts.control.accept();
    picked.resolve();
    await first;
    expect(parts.capture).toHaveBeenCalledOnce();
    expect(parts.posted()).toEqual(['/sessions/r-1/approve']);
    expect(parts.control.snapshot().active?.id).toBe('r-1');
  });

  const refused = new ApiError({ status: 409, title: 'The session is not waiting for an answer.' });
  it.each<[string, (parts: Controller) => void, string, boolean, string[]]>([
    [
      'the person cancels the picker',
      ({ capture }) => {
        capture.mockRejectedValueOnce(new DOMException('Permission denied', 'NotAllowedError'));
      },
      'Permission denied',
      true,
      [],
    ],
    [
      'the approval is refused',
      ({ post }) => {
        post.mockRejectedValueOnce(refused);
      },
      refused.message,
      true,
      ['/sessions/r-1/approve'],
    ],
    [
      'sharing cannot start once approved',
      ({ startHost }) => {
        startHost.mockRejectedValueOnce(new Error('The relays cannot be read.'));
      },
      'The relays cannot be read.',
      false,
      // Approved, the session can be neither accepted again nor declined: it is ended.
      ['/sessions/r-1/approve', '/sessions/r-1/end'],
    ],
  ])('fails when %s, and says why', async (_case, arrange, message, stillShown, calls) => {
    const parts = controller();
    await flush();
    parts.offer(incomingRequest());
    arrange(parts);
    await parts.control.accept();
    expect(parts.control.snapshot()).toMatchObject({ accepting: false, active: null, message });
    expect(parts.control.snapshot().request !== null).toBe(stillShown);
    expect(parts.posted()).toEqual(calls);
    if (calls.length > 0) for (const track of parts.tracks) expect(track.stop).toHaveBeenCalled();
    expect(parts.holdStopHotkey).not.toHaveBeenCalled();
  });

  it('shares nothing when a request granted already has ended by the time the screen is picked', async () => {
    const parts = controller();
    await flush();
    parts.offer(incomingRequest({ status: 'Active', granted: 'ScreenView' }));
    parts.get.mockResolvedValueOnce(
      incomingRequest({ status: 'Ended', endReason: 'connection_failed' }),
    );
    await parts.control.accept();
    expect(parts.startHost).not.toHaveBeenCalled();
    for (const track of parts.tracks) expect(track.stop).toHaveBeenCalled();
    expect(parts.control.snapshot()).toMatchObject({
      request: null,
      active: null,
      accepting: false,
      message: endedMessage,
    });
  });

  it('keeps a request granted already on screen when sharing cannot start, so it may be accepted again', async () => {
    const parts = controller();
    await flush();
    parts.offer(incomingRequest({ status: 'Active', granted: 'ScreenView' }));
    parts.startHost.mockRejectedValueOnce(new Error('The relays cannot be read.'));
    await parts.control.accept();
    expect(parts.control.snapshot().request?.id).toBe('r-1');
    expect(parts.posted()).toEqual([]);
    await parts.control.accept();
    expect(parts.control.snapshot().active?.id).toBe('r-1');
  });
});

describe('declining', () => {
  it.each<[string, Partial<Session>, string]>([
    ['an ordinary request is rejected', {}, '/sessions/r-1/reject'],
    [
      'a request granted already is ended',
      { status: 'Active', granted: 'ScreenView' },
      '/sessions/r-1/end',
    ],
  ])('%s', async (_case, change, path) => {
    const { control, offer, posted, store } = controller();
    await flush();
    offer(incomingRequest(change));
    await control.decline();
    expect(posted()).toEqual([path]);
    expect(control.snapshot().request).toBeNull();
    expect(store.snapshot().hosting).toBe(false);
  });

  it('says why when the service refuses, with the request already gone', async () => {
    const { control, offer, post } = controller();
    await flush();
    offer(incomingRequest());
    post.mockRejectedValueOnce(new Error('offline'));
    await control.decline();
    expect(control.snapshot()).toMatchObject({ request: null, message: 'offline' });
  });
});

describe('the end of a request or a session', () => {
  it('hides the shown request when the service ends it', async () => {
    const { control, offer, hub } = controller();
    await flush();
    offer(incomingRequest());
    hub.deliver('sessionEnded', { id: 'r-2', reason: 'expired' });
    expect(control.snapshot().request?.id).toBe('r-1');
    hub.deliver('sessionEnded', { id: 'r-1', reason: 'expired' });
    expect(control.snapshot().request).toBeNull();
  });

  it.each([
    ['connection_failed', connectionFailedMessage],
    ['ended_by_viewer', endedMessage],
  ])('reported by the hub as %s stops the sharing and says so', async (reason, message) => {
    const { control, hub, handle, hotkey, store } = await hosting();
    hub.deliver('sessionEnded', { id: 'r-1', reason });
    expect(handle.stop).toHaveBeenCalledOnce();
    expect(hotkey.release).toHaveBeenCalledOnce();
    expect(control.snapshot()).toMatchObject({ active: null, message });
    expect(store.snapshot().hosting).toBe(false);
  });

  it('while the sharing still starts leaves nothing shared and says why', async () => {
    const parts = controller();
    await flush();
    parts.offer(incomingRequest());
    parts.startHost.mockImplementationOnce((context) => {
      context.onEnded('ended_by_viewer');
      return Promise.resolve(parts.handle as unknown as HostSession);
    });
    await parts.control.accept();
    expect(parts.control.snapshot()).toMatchObject({
      request: null,
      active: null,
      message: 'Session ended: ended_by_viewer',
    });
    expect(parts.holdStopHotkey).not.toHaveBeenCalled();
  });

  it('that the sharing reports itself is told with its reason', async () => {
    const { control, endByItself, hotkey, posted } = await hosting();
    endByItself('ended_by_viewer');
    expect(control.snapshot()).toMatchObject({
      active: null,
      message: 'Session ended: ended_by_viewer',
    });
    expect(hotkey.release).toHaveBeenCalledOnce();
    expect(posted()).toEqual(['/sessions/r-1/approve']);
  });

  it.each<[string, (parts: Controller) => void]>([
    [
      '"Disconnect"',
      ({ control }) => {
        control.stop();
      },
    ],
    [
      'the stop hotkey',
      ({ hotkey }) => {
        hotkey.stop();
      },
    ],
  ])('by %s stops the sharing and ends the session at the service', async (_case, press) => {
    const parts = await hosting();
    parts.put.mockRejectedValueOnce(new Error('offline'));
    await parts.control.change('clipboard', true);
    press(parts);
    expect(parts.handle.stop).toHaveBeenCalledOnce();
    expect(parts.posted()).toEqual(['/sessions/r-1/approve', '/sessions/r-1/end']);
    // What was said last stays.
    expect(parts.control.snapshot()).toMatchObject({ active: null, message: 'offline' });
    expect(parts.hotkey.release).toHaveBeenCalledOnce();
  });
});

describe('blocking', () => {
  it.each<[string, boolean]>([
    ['the asking person, from the dialog', false],
    ['the watching person, from the bar', true],
  ])('%s refuses them for good', async (_case, whileHosting) => {
    const parts = whileHosting ? await hosting() : controller();
    if (!whileHosting) {
      await flush();
      parts.offer(incomingRequest());
    }
    await parts.control.block();
    expect(parts.posted().at(-1)).toBe('/sessions/r-1/block');
    expect(parts.handle.stop).toHaveBeenCalledTimes(whileHosting ? 1 : 0);
    expect(parts.control.snapshot()).toMatchObject({
      request: null,
      active: null,
      message: blockedMessage,
    });
  });

  it('says why the service refused', async () => {
    const { control, post } = await hosting();
    post.mockRejectedValueOnce(new Error('offline'));
    await control.block();
    expect(control.snapshot()).toMatchObject({ active: null, message: 'offline' });
  });
});

describe('changing a permission while sharing', () => {
  it('takes effect here at once and then tells the service, whose refusal leaves it in force', async () => {
    const { control, handle, put } = await hosting(incomingRequest(), ({ control: asked }) => {
      asked.setToggle('control', true);
      asked.setToggle('files', true);
    });
    put.mockRejectedValueOnce(new Error('offline'));
    const changing = control.change('control', false);
    expect(handle.restrict.mock.calls).toEqual([['ScreenView, FileTransfer']]);
    expect(control.snapshot().active?.granted).toBe('ScreenView, FileTransfer');
    await changing;
    expect(put.mock.calls).toEqual([
      ['/sessions/r-1/permissions', { permissions: 'ScreenView, FileTransfer' }],
    ]);
    expect(control.snapshot()).toMatchObject({
      message: 'offline',
      active: { granted: 'ScreenView, FileTransfer' },
    });
  });

  it('may give what was refused at first, as long as it was asked for', async () => {
    const { control, handle } = await hosting(
      incomingRequest({ requested: 'ScreenView, Mouse, Clipboard' }),
    );
    await control.change('control', true);
    await control.change('files', true);
    expect(handle.restrict.mock.calls).toEqual([['ScreenView, Mouse'], ['ScreenView, Mouse']]);
  });
});

describe('the tear-down', () => {
  it('stops listening and polling and stops the sharing without ending the session', async () => {
    const { tearDown, hub, get, handle, posted, store, hotkey } = await hosting();
    const reads = get.mock.calls.length;
    tearDown();
    await vi.advanceTimersByTimeAsync(incomingPollMs * 3);
    expect(hub.listening()).toBe(0);
    expect(get.mock.calls.length).toBe(reads);
    expect(handle.stop).toHaveBeenCalledOnce();
    expect(hotkey.release).toHaveBeenCalledOnce();
    expect(posted()).toEqual(['/sessions/r-1/approve']);
    expect(store.snapshot().hosting).toBe(false);
  });

  it('stops a sharing that was still starting', async () => {
    const parts = controller();
    await flush();
    parts.offer(incomingRequest());
    const started = deferred();
    parts.startHost.mockImplementationOnce(async () => {
      await started.promise;
      return parts.handle as unknown as HostSession;
    });
    const accepting = parts.control.accept();
    await flush();
    parts.tearDown();
    started.resolve();
    await accepting;
    expect(parts.handle.stop).toHaveBeenCalledOnce();
    expect(parts.holdStopHotkey).not.toHaveBeenCalled();
    expect(parts.store.snapshot().hosting).toBe(false);
  });
});

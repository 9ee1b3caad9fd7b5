import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, type ApiClient } from './apiClient';
import {
  apiClient,
  boot,
  ensureSignIn,
  startShell,
  tokenStore,
  type ShellProgress,
  type ShellReady,
} from './application';
import { AppStore } from './appStore';
import { heartbeatMs } from './devicePresence';
import type { Device, User } from './records';
import { SessionHub, type HubConnectionPort } from './sessionHub';
import { guestStorageKey, type KeyValueStorage } from './tokenStore';

describe('boot', () => {
  it('takes up the stored guest before it draws anything', async () => {
    const guest = { accessToken: `h.${btoa('{"guest":"true"}')}.s`, refreshToken: 'r' };
    localStorage.setItem(guestStorageKey, JSON.stringify(guest));
    let signedInWhenDrawn: boolean | undefined;

    await boot(() => {
      signedInWhenDrawn = apiClient.signedIn();
    });

    expect(signedInWhenDrawn).toBe(true);
    expect(tokenStore.load()).toEqual(guest);
  });

  it("draws into the page's root element, or tells the drawing there is none", async () => {
    const drawn: (HTMLElement | null)[] = [];
    const draw = (container: HTMLElement | null) => {
      drawn.push(container);
    };
    const root = document.createElement('div');
    root.id = 'root';
    document.body.append(root);

    await boot(draw);
    root.remove();
    await boot(draw);

    expect(drawn).toEqual([root, null]);
  });
});

function fakeClient(signedIn: boolean, guest: () => Promise<unknown>) {
  const client = { signedIn: () => signedIn, guest: vi.fn(guest) };
  return { api: client as unknown as ApiClient, guest: client.guest };
}

describe('ensureSignIn', () => {
  it('creates one guest for overlapping starts, and a new one once that has settled', async () => {
    const { api, guest } = fakeClient(false, () => Promise.resolve({}));
    await Promise.all([ensureSignIn(api), ensureSignIn(api)]);
    expect(guest).toHaveBeenCalledOnce();

    await ensureSignIn(api);
    expect(guest).toHaveBeenCalledTimes(2);
  });

  it('leaves a held sign-in alone', async () => {
    const { api, guest } = fakeClient(true, () => Promise.resolve({}));
    await ensureSignIn(api);
    expect(guest).not.toHaveBeenCalled();
  });

  it('passes the failure of the guest sign-in to every waiting start', async () => {
    const { api } = fakeClient(false, () => Promise.reject(new Error('Service unavailable')));
    const starts = [ensureSignIn(api), ensureSignIn(api)];
    for (const start of starts) await expect(start).rejects.toThrow('Service unavailable');
  });
});

const user: User = {
  id: 'u1',
  email: 'ada@example.com',
  displayName: 'Ada',
  isGuest: true,
  mfaEnabled: false,
};

const device: Device = {
  id: 'd1',
  publicId: '123456789',
  name: 'windows computer',
  platform: 'windows',
  lastSeenAtUtc: '2025-01-01T00:00:00Z',
};

/** A promise the test settles by hand, to hold a step of the start. */
function gate<T>() {
  let open!: (value: T) => void;
  let fail!: (failure: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => {
    open = resolve;
    fail = reject;
  });
  return { promise, open, fail };
}

/** Everything the start asks of the service, logged in order; `answers` may hold a step back. */
function fakeWorld(answers: Partial<Record<string, () => Promise<unknown>>> = {}) {
  const log: string[] = [];
  const answer = (method: string, path: string) => {
    log.push(`${method} ${path}`);
    const given = answers[path];
    if (given !== undefined) return given();
    if (path === '/users/me') return Promise.resolve(user);
    if (path === '/devices') return Promise.resolve(method === 'GET' ? [] : device);
    if (path === '/usage/me') return Promise.resolve({ plan: { name: 'Free' } });
    return Promise.resolve(undefined);
  };
  const api = {
    get: (path: string) => answer('GET', path),
    post: (path: string) => answer('POST', path),
  } as unknown as ApiClient;

  const connection: HubConnectionPort = {
    start: vi.fn(() => {
      log.push('hub start');
      return answers['hub start']?.() ?? Promise.resolve();
    }) as () => Promise<void>,
    stop: vi.fn(() => {
      log.push('hub stop');
      return Promise.resolve();
    }),
    on: () => undefined,
    invoke: () => Promise.resolve(),
    onreconnecting: () => undefined,
    onreconnected: () => undefined,
    onclose: () => undefined,
  };
  const store = new AppStore();
  store.subscribe(() => log.push(`guest ${String(store.snapshot().guest)}`));
  const storage: KeyValueStorage = {
    getItem: () => null,
    setItem: () => undefined,
    removeItem: () => undefined,
  };
  const progress = {
    ready: vi.fn((record: ShellReady) => log.push(`ready ${record.device.id}`)),
    failed: vi.fn((text: string) => log.push(`failed ${text}`)),
    planName: vi.fn((name: string) => log.push(`plan ${name}`)),
  } satisfies ShellProgress;
  const tearDown = () =>
    startShell(
      { api, store, storage, platform: 'windows', connectHub: () => new SessionHub(connection) },
      progress,
    );
  return { log, progress, start: tearDown };
}

describe('startShell', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  it('reads the user, finds the device, starts the hub, then shows the pages and beats', async () => {
    const { log, start } = fakeWorld();
    start();
    await vi.advanceTimersByTimeAsync(heartbeatMs);

    expect(log).toEqual([
      'GET /users/me',
      'GET /devices',
      'POST /devices',
      'hub start',
      'guest true',
      'ready d1',
      'GET /usage/me',
      'plan Free',
      'POST /devices/d1/heartbeat',
    ]);
  });

  it.each([
    ['the user', '/users/me'],
    ['the device list', '/devices'],
    ['the first hub start', 'hub start'],
  ])('shows the failure of %s and goes no further', async (_, step) => {
    const { log, progress, start } = fakeWorld({
      [step]: () => Promise.reject(new ApiError({ title: 'Service unavailable', status: 503 })),
    });
    start();
    await vi.advanceTimersByTimeAsync(heartbeatMs);

    expect(progress.failed).toHaveBeenCalledWith('Service unavailable');
    expect(progress.ready).not.toHaveBeenCalled();
    expect(log).not.toContain('POST /devices/d1/heartbeat');
  });

  it('shows the pages without a plan name when the plan cannot be read', async () => {
    const { progress, start } = fakeWorld({
      '/usage/me': () => Promise.reject(new Error('offline')),
    });
    start();
    await vi.advanceTimersByTimeAsync(0);

    expect(progress.ready).toHaveBeenCalledOnce();
    expect(progress.planName).not.toHaveBeenCalled();
    expect(progress.failed).not.toHaveBeenCalled();
  });

  it('keeps a start torn down mid-way from storing anything or starting the hub', async () => {
    const devices = gate<Device[]>();
    const { log, progress, start } = fakeWorld({ '/devices': () => devices.promise });
    const tearDown = start();
    await vi.advanceTimersByTimeAsync(0);
    tearDown();
    devices.open([device]);
    await vi.advanceTimersByTimeAsync(heartbeatMs);

    expect(log).toContain('hub stop');
    expect(log).not.toContain('hub start');
    expect(log.some((entry) => entry.startsWith('guest'))).toBe(false);
    expect(progress.ready).not.toHaveBeenCalled();
    expect(progress.failed).not.toHaveBeenCalled();
  });

  it('reports neither a failure nor the plan after the tear-down', async () => {
    const plan = gate<unknown>();
    const me = gate<User>();
    const first = fakeWorld({ '/usage/me': () => plan.promise });
    const tearDownFirst = first.start();
    await vi.advanceTimersByTimeAsync(0);
    tearDownFirst();
    plan.open({ plan: { name: 'Free' } });

    const second = fakeWorld({ '/users/me': () => me.promise });
    const tearDownSecond = second.start();
    tearDownSecond();
    me.fail(new Error('offline'));
    await vi.advanceTimersByTimeAsync(0);

    expect(first.progress.planName).not.toHaveBeenCalled();
    expect(second.progress.failed).not.toHaveBeenCalled();
  });

  it('stops the heartbeat and the hub when torn down', async () => {
    const { log, start } = fakeWorld();
    const tearDown = start();
    await vi.advanceTimersByTimeAsync(0);
    tearDown();
    await vi.advanceTimersByTimeAsync(3 * heartbeatMs);

    expect(log).toContain('hub stop');
    expect(log).not.toContain('POST /devices/d1/heartbeat');
  });
});

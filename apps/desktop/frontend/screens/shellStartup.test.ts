import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, type ApiClient } from '../services/apiClient';
import { AppStore } from '../services/appStore';
import { heartbeatMs } from '../services/devicePresence';
import type { Device, User } from '../services/records';
import { SessionHub, type HubConnectionPort } from '../services/sessionHub';
import type { KeyValueStorage } from '../services/tokenStore';
import { startShell, type ShellProgress, type ShellReady } from './shellStartup';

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

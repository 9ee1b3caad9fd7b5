import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from './apiClient';
import { findOrRegisterDevice, heartbeatMs, platformName, startHeartbeat } from './devicePresence';
import type { Device, Platform, User } from './records';
import type { KeyValueStorage } from './tokenStore';

describe('platformName', () => {
  it.each<[string, string, Platform]>([
    [
      'a Windows web view',
      'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0',
      'windows',
    ],
    [
      'a Mac browser',
      'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15',
      'macos',
    ],
    [
      'an X11 Linux browser',
      'Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0',
      'linux',
    ],
    ['a text naming both Mac and Linux', 'Mozilla/5.0 (Mac; Linux)', 'macos'],
    ['"mac" in lower case', 'Mozilla/5.0 (mac)', 'windows'],
    ['"linux" in lower case', 'Mozilla/5.0 (linux)', 'windows'],
    ['an empty text', '', 'windows'],
  ])('names %s', (_, userAgent, expected) => {
    expect(platformName(userAgent)).toBe(expected);
  });
});

const device = (id: string, publicId = '123456789'): Device => ({
  id,
  publicId,
  name: 'windows computer',
  platform: 'windows',
  lastSeenAtUtc: '2025-01-01T00:00:00Z',
});

const user = (id: string): User => ({
  id,
  email: '',
  displayName: 'Guest',
  isGuest: true,
  mfaEnabled: false,
});

/** The only two requests presence sends, answered from `listed` and `registered`. */
function fakeService(listed: Device[], ...registered: Device[]) {
  const get = vi.fn<(path: string) => Promise<Device[]>>(() => Promise.resolve(listed));
  const post = vi.fn<(path: string, body?: unknown) => Promise<unknown>>((path) => {
    if (path !== '/devices') return Promise.resolve(undefined);
    const next = registered.shift();
    return next === undefined
      ? Promise.reject(new Error('no device to register'))
      : Promise.resolve(next);
  });
  return { api: asApiClient({ get, post }), get, post };
}

/** A client that offers only what the code under test calls; anything else would be a fault. */
function asApiClient(partial: Partial<Record<keyof ApiClient, unknown>>): ApiClient {
  return partial as ApiClient;
}

/** The page's local storage, held in a map the test can read. */
function mapStorage(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  const storage: KeyValueStorage = {
    getItem: (key) => map.get(key) ?? null,
    setItem: vi.fn((key: string, value: string) => {
      map.set(key, value);
    }),
    removeItem: (key) => {
      map.delete(key);
    },
  };
  return { map, storage };
}

describe('findOrRegisterDevice', () => {
  it('takes the remembered device while the service lists it, and writes nothing', async () => {
    const { api, get, post } = fakeService([device('d-1'), device('d-2', '987654321')]);
    const { map, storage } = mapStorage({ 'rap.device.u-1': 'd-2' });

    const found = await findOrRegisterDevice(api, user('u-1'), storage, 'windows');

    expect(found).toEqual(device('d-2', '987654321'));
    expect(get).toHaveBeenCalledExactlyOnceWith('/devices');
    expect(post).not.toHaveBeenCalled();
    expect(storage.setItem).not.toHaveBeenCalled();
    expect([...map]).toEqual([['rap.device.u-1', 'd-2']]);
  });

  it.each<[string, Record<string, string>, Device[]]>([
    ['nothing is remembered', {}, []],
    ['the remembered device is gone', { 'rap.device.u-1': 'd-old' }, [device('d-other')]],
  ])('registers a device and remembers it when %s', async (_, stored, listed) => {
    const registered = device('d-new');
    const { api, post } = fakeService(listed, registered);
    const { map, storage } = mapStorage(stored);

    const found = await findOrRegisterDevice(api, user('u-1'), storage, 'windows');

    expect(found).toBe(registered);
    expect(post).toHaveBeenCalledExactlyOnceWith('/devices', {
      name: 'windows computer',
      platform: 'windows',
    });
    expect(storage.setItem).toHaveBeenCalledExactlyOnceWith('rap.device.u-1', 'd-new');
    expect([...map]).toEqual([['rap.device.u-1', 'd-new']]);
  });

  it('names the device after the platform it is given', async () => {
    const { api, post } = fakeService([], device('d-mac'));

    await findOrRegisterDevice(api, user('u-1'), mapStorage().storage, 'macos');

    expect(post).toHaveBeenCalledWith('/devices', { name: 'macos computer', platform: 'macos' });
  });

  it('registers one device for two overlapping finds for one user', async () => {
    const { api, get, post } = fakeService([], device('d-1'), device('d-2'));
    const { map, storage } = mapStorage();

    const both = await Promise.all([
      findOrRegisterDevice(api, user('u-1'), storage, 'windows'),
      findOrRegisterDevice(api, user('u-1'), storage, 'windows'),
    ]);

    expect(both.map((found) => found.id)).toEqual(['d-1', 'd-1']);
    expect(get).toHaveBeenCalledOnce();
    expect(post).toHaveBeenCalledOnce();
    expect([...map]).toEqual([['rap.device.u-1', 'd-1']]);
  });

  it('keeps a device and a key for each user of the computer', async () => {
    const { api, post } = fakeService([], device('d-1'), device('d-2'));
    const { map, storage } = mapStorage();

    await Promise.all([
      findOrRegisterDevice(api, user('u-1'), storage, 'windows'),
      findOrRegisterDevice(api, user('u-2'), storage, 'windows'),
    ]);

    expect(post).toHaveBeenCalledTimes(2);
    expect(Object.fromEntries(map)).toEqual({ 'rap.device.u-1': 'd-1', 'rap.device.u-2': 'd-2' });
  });

  it('writes nothing when the registration fails, and registers afresh on the next find', async () => {
    const { api, post } = fakeService([]);
    const { map, storage } = mapStorage();

    await expect(findOrRegisterDevice(api, user('u-1'), storage, 'windows')).rejects.toThrow(
      'no device to register',
    );
    expect(map.size).toBe(0);

    post.mockResolvedValueOnce(device('d-1'));
    await expect(findOrRegisterDevice(api, user('u-1'), storage, 'windows')).resolves.toEqual(
      device('d-1'),
    );
    expect(post).toHaveBeenCalledTimes(2);
  });
});

describe('startHeartbeat', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('beats a minute after the start and every minute after that, until stopped', async () => {
    vi.useFakeTimers();
    const { api, post } = fakeService([]);
    const stop = startHeartbeat(api, device('d-7'));

    expect(heartbeatMs).toBe(60_000);
    await vi.advanceTimersByTimeAsync(heartbeatMs - 1);
    expect(post).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(post).toHaveBeenCalledExactlyOnceWith('/devices/d-7/heartbeat');

    for (const beats of [2, 3, 4]) {
      await vi.advanceTimersByTimeAsync(heartbeatMs);
      expect(post).toHaveBeenCalledTimes(beats);
    }

    stop();
    await vi.advanceTimersByTimeAsync(10 * heartbeatMs);
    expect(post).toHaveBeenCalledTimes(4);
  });

  it('keeps beating on schedule after a beat fails, and lets the failure go unseen', async () => {
    vi.useFakeTimers();
    const beats: string[] = [];
    // A plain function rather than a mock, whose answers would count as handled: a failure
    // left unhandled fails the test run.
    const post = (path: string) => {
      beats.push(path);
      return beats.length === 1 ? Promise.reject(new Error('Failed to fetch')) : Promise.resolve();
    };
    const stop = startHeartbeat(asApiClient({ post }), device('d-7'));

    await vi.advanceTimersByTimeAsync(heartbeatMs);
    expect(beats).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(heartbeatMs);
    expect(beats).toEqual(['/devices/d-7/heartbeat', '/devices/d-7/heartbeat']);
    stop();
  });
});

import { HubConnectionBuilder, HubConnectionState, LogLevel } from '@microsoft/signalr';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startService, type RunningService } from './fixtures/service';
import { within } from './fixtures/within';

interface TokenPair {
  accessToken: string;
  refreshToken: string;
}

// Access tokens lapse after 6 s, and the service's upkeep closes a lapsed connection within 1 s
// more; the renewed token then lasts long enough for the rest of the test.
const tokenSeconds = 6;
const lapseTimeoutMs = (tokenSeconds + 3) * 1000;
// The client tries again after 0 and 2 s, then after 10 s.
const reconnectTimeoutMs = 15_000;

let service: RunningService | undefined;

beforeAll(async () => {
  service = await startService({ arguments: ['--access-token-seconds', String(tokenSeconds)] });
});

afterAll(async () => {
  await service?.stop();
});

async function post<T>(path: string, body: unknown, token?: string): Promise<T> {
  const response = await fetch(`${service?.url ?? ''}/api/v1${path}`, {
    method: 'POST',
    headers: {
      'Content-Type': 'application/json',
      ...(token === undefined ? {} : { Authorization: `Bearer ${token}` }),
    },
    body: JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`POST ${path} answered ${String(response.status)}: ${text}`);
  return (text === '' ? undefined : JSON.parse(text)) as T;
}

describe('a hub connection whose access token lapses', () => {
  it(
    'is closed by the service and reconnects with the renewed token',
    { timeout: 40_000 },
    async () => {
      // As the application does: the hub asks for the current access token on every (re)connect,
      // and a REST request renews the pair once the service refuses the lapsed one.
      let pair = await post<TokenPair>('/auth/guest', {});
      const offered: string[] = [];
      const hub = new HubConnectionBuilder()
        .withUrl(`${service?.url ?? ''}/hubs/session`, {
          withCredentials: false,
          accessTokenFactory: () => {
            offered.push(pair.accessToken);
            return pair.accessToken;
          },
        })
        .withAutomaticReconnect()
        .configureLogging(LogLevel.None)
        .build();
      const reconnecting = new Promise<Error | undefined>((resolve) => {
        hub.onreconnecting(resolve);
      });
      const reconnected = new Promise<string | undefined>((resolve) => {
        hub.onreconnected(resolve);
      });
      const closed = new Promise<Error | undefined>((resolve) => {
        hub.onclose(resolve);
      });
      try {
        const device = await post<{ publicId: string }>(
          '/devices',
          { name: 'windows computer', platform: 'windows' },
          pair.accessToken,
        );
        await hub.start();
        const lapsed = pair.accessToken;

        // The close allows a reconnect, so the client reconnects rather than giving up.
        const reason = await within(reconnecting, 'closing the lapsed connection', lapseTimeoutMs);
        expect(reason?.message).toContain('The access token of this connection has expired.');
        pair = await post<TokenPair>('/auth/refresh', { refreshToken: pair.refreshToken });
        await within(reconnected, 'reconnecting with the renewed token', reconnectTimeoutMs);
        expect(hub.state).toBe(HubConnectionState.Connected);
        expect(offered.at(-1)).toBe(pair.accessToken);
        expect(offered.at(-1)).not.toBe(lapsed);

        // Events reach the new connection: a session request for this guest's computer.
        const requested = new Promise<unknown>((resolve) => {
          hub.on('sessionRequested', resolve);
        });
        const viewer = await post<TokenPair>('/auth/guest', {});
        await post(
          '/sessions',
          { devicePublicId: device.publicId, permissions: 'ScreenView' },
          viewer.accessToken,
        );
        expect(await within(requested, 'the request event', 5_000)).toMatchObject({
          devicePublicId: device.publicId,
        });
      } finally {
        await hub.stop();
      }
      expect(await closed).toBeUndefined();
    },
  );
});

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startService, type RunningService } from './fixtures/service';

interface TokenPair {
  accessToken: string;
  refreshToken: string;
  accessTokenExpiresAtUtc: string;
}

interface User {
  id: string;
  email: string;
  displayName: string;
  isGuest: boolean;
  mfaEnabled: boolean;
  country: string | null;
  phone: string | null;
}

interface Device {
  id: string;
  publicId: string;
  name: string;
  platform: string;
  lastSeenAtUtc: string;
}

interface Problem {
  title: string;
  status: number;
  code?: string;
}

interface Mail {
  to: string;
  link: string;
}

interface Call {
  method?: string;
  token?: string;
  /** Sent as JSON; a string is sent as it is, so a body can also be malformed. */
  body?: unknown;
  headers?: Record<string, string>;
}

let service: RunningService | undefined;

beforeAll(async () => {
  service = await startService({ development: true });
});

afterAll(async () => {
  await service?.stop();
});

/** Calls the service's API the way the application does: JSON in, bearer token if any. */
function call(path: string, { method = 'GET', token, body, headers = {} }: Call = {}) {
  if (service === undefined) throw new Error('the service did not start');
  const sent = new Headers(headers);
  if (token !== undefined) sent.set('Authorization', `Bearer ${token}`);
  if (body !== undefined) sent.set('Content-Type', 'application/json');
  return fetch(`${service.url}/api/v1${path}`, {
    method,
    headers: sent,
    body: body === undefined ? null : typeof body === 'string' ? body : JSON.stringify(body),
  });
}

/** Checks the status of an answer and returns its JSON body. */
async function answer<T>(response: Response | Promise<Response>, status: number): Promise<T> {
  const settled = await response;
  const text = await settled.text();
  expect(settled.status, text).toBe(status);
  return JSON.parse(text) as T;
}

/** Checks that an answer is a problem record with the given status and returns the record. */
async function problem(response: Promise<Response>, status: number): Promise<Problem> {
  const settled = await response;
  expect(settled.headers.get('content-type')).toBe('application/problem+json');
  const record = await answer<Problem>(settled, status);
  expect(record.status).toBe(status);
  return record;
}

const post = (path: string, init: Omit<Call, 'method'> = {}) =>
  call(path, { ...init, method: 'POST' });

describe('a guest on the first start of the application', () => {
  it('signs in, registers this computer and keeps it seen', async () => {
    const { accessToken: token } = await answer<TokenPair>(post('/auth/guest'), 200);
    expect(await answer<User>(call('/users/me', { token }), 200)).toMatchObject({
      isGuest: true,
      mfaEnabled: false,
    });
    expect(await answer(call('/devices', { token }), 200)).toEqual([]);

    const device = await answer<Device>(
      post('/devices', { token, body: { name: 'windows computer', platform: 'windows' } }),
      201,
    );
    expect(device).toMatchObject({ name: 'windows computer', platform: 'windows' });
    expect(device.publicId).toMatch(/^\d{9}$/);

    expect((await post(`/devices/${device.id}/heartbeat`, { token })).status).toBe(204);
    const [seen, ...others] = await answer<Device[]>(call('/devices', { token }), 200);
    expect(others).toEqual([]);
    expect(seen).toEqual({ ...device, lastSeenAtUtc: expect.any(String) as string });
    expect(Date.parse(seen?.lastSeenAtUtc ?? '')).toBeGreaterThanOrEqual(
      Date.parse(device.lastSeenAtUtc),
    );

    const second = { name: 'laptop', platform: 'linux' };
    expect(await problem(post('/devices', { token, body: second }), 409)).toMatchObject({
      code: 'device_limit_reached',
    });
  });
});

describe('an account', () => {
  const credentials = { email: 'ada@example.com', password: 'correct horse battery' };
  const refresh = (refreshToken: string) => post('/auth/refresh', { body: { refreshToken } });

  it('signs in once its address is verified through the e-mailed link', async () => {
    const registration = { ...credentials, displayName: 'Ada', country: 'GB', phone: null };
    expect(await answer<User>(post('/auth/register', { body: registration }), 201)).toMatchObject({
      email: credentials.email,
      isGuest: false,
    });
    expect(await problem(post('/auth/login', { body: credentials }), 403)).toMatchObject({
      code: 'email_unverified',
    });

    const outbox = await answer<Mail[]>(call('/dev/outbox'), 200);
    const mail = outbox.find((sent) => sent.to === credentials.email);
    if (mail === undefined) throw new Error('no verification e-mail was sent');
    const page = await fetch(mail.link);
    expect(page.status).toBe(200);
    expect(page.headers.get('content-type')).toMatch(/^text\/html/);

    const { accessToken: token } = await answer<TokenPair>(
      post('/auth/login', { body: credentials }),
      200,
    );
    expect(await answer<User>(call('/users/me', { token }), 200)).toMatchObject({
      email: credentials.email,
      displayName: 'Ada',
      country: 'GB',
    });
  });

  it('rotates its refresh token, and a replayed one ends the whole sign-in', async () => {
    const signedIn = await answer<TokenPair>(post('/auth/login', { body: credentials }), 200);
    const first = await answer<TokenPair>(refresh(signedIn.refreshToken), 200);
    const second = await answer<TokenPair>(refresh(first.refreshToken), 200);
    expect(new Set([signedIn, first, second].map((pair) => pair.refreshToken)).size).toBe(3);

    await problem(refresh(signedIn.refreshToken), 401);
    await problem(refresh(second.refreshToken), 401);
  });
});

describe('a bad request', () => {
  let guestToken = '';
  beforeAll(async () => {
    guestToken = (await answer<TokenPair>(post('/auth/guest'), 200)).accessToken;
  });

  it.each([
    {
      refused: 'a registration without an e-mail address',
      path: '/auth/register',
      body: { password: 'long enough 10', displayName: 'Bo', country: 'GB' },
      status: 400,
      title: /'email'/,
    },
    {
      refused: 'a registration with a short password',
      path: '/auth/register',
      body: { email: 'bo@example.com', password: 'short', displayName: 'Bo', country: 'GB' },
      status: 400,
      title: /password/,
    },
    {
      refused: 'a sign-in whose e-mail address is a number',
      path: '/auth/login',
      body: { email: 42, password: 'long enough 10' },
      status: 400,
      title: /'email'/,
    },
    {
      refused: 'a sign-in whose body is not JSON',
      path: '/auth/login',
      body: '{"email": "bo@example.com",',
      status: 400,
      title: /JSON/,
    },
    {
      refused: 'a refresh without a token',
      path: '/auth/refresh',
      body: {},
      status: 400,
      title: /'refreshToken'/,
    },
    {
      refused: 'a device of an unknown platform',
      path: '/devices',
      token: 'guest',
      body: { name: 'laptop', platform: 'amiga' },
      status: 400,
      title: /'platform'/,
    },
    {
      refused: 'a device whose name is a number',
      path: '/devices',
      token: 'guest',
      body: { name: 7, platform: 'linux' },
      status: 400,
      title: /'name'/,
    },
    {
      refused: 'a heartbeat of an unknown device',
      path: '/devices/no-such-device/heartbeat',
      token: 'guest',
      status: 404,
      title: /device/,
    },
    { refused: 'a list of devices without a token', path: '/devices', method: 'GET', status: 401 },
    {
      refused: 'a profile asked for with a garbage token',
      path: '/users/me',
      method: 'GET',
      token: 'garbage',
      status: 401,
    },
  ])('refuses $refused with $status', async ({ path, method, token, body, status, title }) => {
    const record = await problem(
      call(path, {
        method: method ?? 'POST',
        body,
        ...(token === undefined ? {} : { token: token === 'guest' ? guestToken : token }),
      }),
      status,
    );
    expect(record.title).toMatch(title ?? /\S/);
  });

  it('leaves nothing behind', async () => {
    expect(await answer(call('/devices', { token: guestToken }), 200)).toEqual([]);
  });
});

describe('calls from a browser page', () => {
  const preflight = (origin: string) =>
    call('/devices', {
      method: 'OPTIONS',
      headers: {
        Origin: origin,
        'Access-Control-Request-Method': 'POST',
        'Access-Control-Request-Headers': 'authorization, content-type, x-app-version',
      },
    });

  it.each(['https://corvane.localhost', 'http://localhost:5080'])(
    'are open to the application at %s, without credentials',
    async (origin) => {
      const allowed = await preflight(origin);
      expect(allowed.status).toBe(204);
      expect(allowed.headers.get('access-control-allow-origin')).toBe(origin);
      const headers = allowed.headers.get('access-control-allow-headers')?.toLowerCase() ?? '';
      expect(headers.split(/\s*,\s*/)).toEqual(
        expect.arrayContaining(['authorization', 'content-type', 'x-app-version']),
      );
      expect(allowed.headers.get('access-control-allow-credentials')).toBeNull();

      const ordinary = await call('/users/me', { headers: { Origin: origin } });
      expect(ordinary.headers.get('access-control-allow-origin')).toBe(origin);
      expect(ordinary.headers.get('vary')).toMatch(/origin/i);
    },
  );

  it('are closed to any other origin', async () => {
    const refused = await preflight('https://evil.example');
    expect(refused.status).toBe(403);
    expect(refused.headers.get('access-control-allow-origin')).toBeNull();

    const ordinary = await call('/users/me', { headers: { Origin: 'https://evil.example' } });
    expect(ordinary.status).toBe(401);
    expect(ordinary.headers.get('access-control-allow-origin')).toBeNull();
  });
});

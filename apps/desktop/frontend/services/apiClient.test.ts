import { describe, expect, it, vi } from 'vitest';
import {
  ApiError,
  createApiClient,
  errorText,
  withHeaders,
  type ApiClient,
  type Exchange,
  type TokenHolder,
} from './apiClient';
import type { TokenPair } from './records';

const baseUrl = 'https://service.test';

interface Sent extends Exchange {
  readonly path: string;
}

type Answer = Response | (() => Response | Promise<Response>);

/** A fake service: answers each exchange from `answer` and keeps every exchange it saw. */
function fakeService(answer: (sent: Sent) => Answer) {
  const sent: Sent[] = [];
  const fetchImpl = vi.fn(async (url: string, exchange: Exchange) => {
    const exchanged = { ...exchange, path: url.slice(`${baseUrl}/api/v1`.length) };
    sent.push(exchanged);
    const answered = answer(exchanged);
    return typeof answered === 'function' ? answered() : answered;
  });
  return { sent, fetchImpl };
}

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
const empty = (status: number, statusText = '') => new Response(null, { status, statusText });

const pairOf = (name: string): TokenPair => ({
  accessToken: `${name}-access`,
  refreshToken: `${name}-refresh`,
});

function holding(pair: TokenPair | undefined): TokenHolder & { saved: (TokenPair | undefined)[] } {
  let current = pair;
  const saved: (TokenPair | undefined)[] = [];
  return {
    saved,
    load: () => current,
    save: (next) => {
      current = next;
      saved.push(next);
    },
  };
}

/** Answers 401 to the old token, a new pair to the refresh and `ok` to the new token. */
function lapsedToken(refreshAnswer: () => Response = () => json(pairOf('new'))) {
  return fakeService(({ path, headers }) => {
    if (path === '/auth/refresh') return refreshAnswer;
    return headers.Authorization === 'Bearer new-access' ? json({ ok: path }) : empty(401);
  });
}

/**
 * Hands out a new pair on every refresh, yet refuses every other exchange, the fresh token too.
 * Past `limit` exchanges it fails them all, so a client that kept refreshing ends with a failure
 * the test can see rather than running on.
 */
function refusingEvenRefreshed(limit = 10) {
  let exchanges = 0;
  return fakeService(({ path }) => {
    exchanges += 1;
    if (exchanges > limit) {
      return () => {
        throw new Error('the client kept asking');
      };
    }
    return path === '/auth/refresh' ? json(pairOf('new')) : empty(401);
  });
}

async function rejection(promise: Promise<unknown>): Promise<unknown> {
  try {
    await promise;
  } catch (failure) {
    return failure;
  }
  throw new Error('the promise resolved');
}

describe('an exchange', () => {
  it.each([
    { call: 'get', headers: {}, body: null },
    { call: 'del', headers: {}, body: null },
    { call: 'post without a body', headers: { 'Content-Type': 'application/json' }, body: '{}' },
    {
      call: 'put',
      headers: { 'Content-Type': 'application/json' },
      body: '{"permissions":"Mouse"}',
    },
  ])('$call sends the headers and body it needs', async ({ call, headers, body }) => {
    const { sent, fetchImpl } = fakeService(() => empty(204));
    const api = createApiClient({ baseUrl, fetchImpl });
    const calls: Record<string, () => Promise<unknown>> = {
      get: () => api.get('/devices'),
      del: () => api.del('/devices'),
      'post without a body': () => api.post('/devices'),
      put: () => api.put('/devices', { permissions: 'Mouse' }),
    };
    await calls[call]?.();
    expect(sent).toEqual([expect.objectContaining({ path: '/devices', headers, body })]);
  });

  it('carries the bearer token and the version, in that order after the content type', async () => {
    const { sent, fetchImpl } = fakeService(() => empty(204));
    const api = createApiClient({
      baseUrl,
      appVersion: '0.1.0',
      store: holding(pairOf('a')),
      fetchImpl,
    });
    await api.post('/sessions?pageSize=5', { devicePublicId: '123456789' });
    expect(fetchImpl).toHaveBeenCalledWith(
      `${baseUrl}/api/v1/sessions?pageSize=5`,
      expect.anything(),
    );
    expect(Object.entries(sent[0]?.headers ?? {})).toEqual([
      ['Content-Type', 'application/json'],
      ['Authorization', 'Bearer a-access'],
      ['X-App-Version', '0.1.0'],
    ]);
  });

  it('carries extra headers over its own when its exchange function adds them', async () => {
    const { sent, fetchImpl } = fakeService(() => empty(204));
    const tunnel = withHeaders(fetchImpl, {
      'ngrok-skip-browser-warning': '1',
      'X-App-Version': 'tunnel',
    });
    await createApiClient({ baseUrl, appVersion: '0.1.0', fetchImpl: tunnel }).post('/devices');
    expect(sent[0]?.headers).toEqual({
      'Content-Type': 'application/json',
      'X-App-Version': 'tunnel',
      'ngrok-skip-browser-warning': '1',
    });
  });

  it('leaves out a bearer token that is empty', async () => {
    const { sent, fetchImpl } = fakeService(() => empty(204));
    const store = holding({ accessToken: '', refreshToken: 'r' });
    await createApiClient({ baseUrl, store, fetchImpl }).get('/users/me');
    expect(sent[0]?.headers).toEqual({});
  });

  it('passes multipart form data on unchanged, leaving its content type to the transport', async () => {
    const { sent, fetchImpl } = fakeService(() => empty(204));
    const form = new FormData();
    form.append('note', 'text');
    await createApiClient({ baseUrl, fetchImpl }).post('/support/tickets', form);
    expect(sent[0]?.body).toBe(form);
    expect(sent[0]?.headers).toEqual({});
  });
});

describe('an answer', () => {
  it.each([
    { answer: 'an empty 204', response: () => empty(204), value: undefined },
    { answer: 'the JSON null', response: () => json(null), value: null },
    { answer: 'a record', response: () => json({ id: 'd1' }, 201), value: { id: 'd1' } },
    { answer: 'text that is not JSON', response: () => new Response('hello'), value: undefined },
  ])('$answer resolves as the parsed body', async ({ response, value }) => {
    const { fetchImpl } = fakeService(response);
    expect(await createApiClient({ baseUrl, fetchImpl }).get('/health')).toEqual(value);
  });

  it.each([
    {
      refusal: 'a 403 without a body',
      response: () => empty(403, 'Forbidden'),
      problem: { title: 'Your account is not allowed to do this.', status: 403 },
    },
    {
      refusal: 'a 403 with a problem record',
      response: () => json({ title: 'Only the owner may do this.', status: 403, code: 'x' }, 403),
      problem: { title: 'Only the owner may do this.', status: 403, code: 'x' },
    },
    {
      refusal: 'a 500 without a reason phrase or body',
      response: () => empty(500),
      problem: { title: 'Request failed', status: 500 },
    },
    {
      refusal: 'a 502 whose body is not JSON',
      response: () => new Response('<html>', { status: 502, statusText: 'Bad Gateway' }),
      problem: { title: 'Bad Gateway', status: 502 },
    },
    {
      refusal: 'a 400 whose JSON is no problem record',
      response: () => json(['not', 'a', 'record'], 400),
      problem: { title: 'Request failed', status: 400 },
    },
    {
      refusal: 'a 429 with the fields of its code',
      response: () =>
        json(
          {
            title: 'Wait.',
            status: 429,
            code: 'wait_required',
            waitTicketId: 't',
            waitSeconds: 30,
          },
          429,
        ),
      problem: {
        title: 'Wait.',
        status: 429,
        code: 'wait_required',
        waitTicketId: 't',
        waitSeconds: 30,
      },
    },
  ])('$refusal rejects with an ApiError carrying its record', async ({ response, problem }) => {
    const { fetchImpl } = fakeService(response);
    const failure = await rejection(createApiClient({ baseUrl, fetchImpl }).post('/sessions'));
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ message: problem.title, problem });
  });

  it('passes a transport failure on unchanged', async () => {
    const broken = new TypeError('Failed to fetch');
    const api = createApiClient({ baseUrl, fetchImpl: () => Promise.reject(broken) });
    expect(await rejection(api.get('/users/me'))).toBe(broken);
  });
});

describe('a lapsed access token', () => {
  it('is refreshed once for three requests refused together, and each is repeated once', async () => {
    const { sent, fetchImpl } = lapsedToken();
    const store = holding(pairOf('old'));
    const api = createApiClient({ baseUrl, store, fetchImpl });

    const answers = await Promise.all(
      ['/users/me', '/devices', '/contacts'].map((path) => api.get(path)),
    );

    expect(answers).toEqual([{ ok: '/users/me' }, { ok: '/devices' }, { ok: '/contacts' }]);
    const refreshes = sent.filter(({ path }) => path === '/auth/refresh');
    expect(refreshes).toEqual([
      expect.objectContaining({
        headers: expect.objectContaining({ Authorization: 'Bearer old-access' }) as unknown,
        body: JSON.stringify({ refreshToken: 'old-refresh' }),
      }),
    ]);
    expect(sent).toHaveLength(7);
    expect(store.saved).toEqual([pairOf('new')]);
  });

  it('starts a new refresh, with the latest refresh token, for a 401 after the last one settled', async () => {
    let accepted = 'none';
    const { sent, fetchImpl } = fakeService(({ path, headers, body }) => {
      if (path !== '/auth/refresh') {
        return headers.Authorization === `Bearer ${accepted}-access` ? json({}) : empty(401);
      }
      const { refreshToken } = JSON.parse(body as string) as TokenPair;
      accepted = refreshToken === 'old-refresh' ? 'first' : 'second';
      return json(pairOf(accepted));
    });
    const api = createApiClient({ baseUrl, store: holding(pairOf('old')), fetchImpl });

    await api.get('/users/me');
    accepted = 'lapsed';
    await api.get('/users/me');

    expect(sent.filter(({ path }) => path === '/auth/refresh').map(({ body }) => body)).toEqual([
      JSON.stringify({ refreshToken: 'old-refresh' }),
      JSON.stringify({ refreshToken: 'first-refresh' }),
    ]);
  });

  it('is never refreshed for a refusal under /auth/', async () => {
    const { sent, fetchImpl } = fakeService(() =>
      json({ title: 'Wrong e-mail address or password.', status: 401 }, 401),
    );
    const api = createApiClient({ baseUrl, store: holding(pairOf('old')), fetchImpl });
    const failure = await rejection(api.login('ada@example.com', 'wrong password'));
    expect(failure).toMatchObject({ message: 'Wrong e-mail address or password.' });
    expect(sent.map(({ path }) => path)).toEqual(['/auth/login']);
  });

  it('is never refreshed for a download under /auth/ either', async () => {
    const { sent, fetchImpl } = lapsedToken();
    const api = createApiClient({ baseUrl, store: holding(pairOf('old')), fetchImpl });
    const failure = await rejection(api.download('/auth/login'));
    expect(failure).toMatchObject({ problem: { title: 'Download failed', status: 401 } });
    expect(sent.map(({ path }) => path)).toEqual(['/auth/login']);
  });

  it.each<{ call: string; run: (api: ApiClient) => Promise<unknown>; title: string }>([
    { call: 'a request', run: (api) => api.get('/users/me'), title: 'Request failed' },
    { call: 'a download', run: (api) => api.download('/users/me'), title: 'Download failed' },
  ])(
    '$call refused again after a successful refresh fails, refreshed once and repeated once',
    async ({ run, title }) => {
      const { sent, fetchImpl } = refusingEvenRefreshed();
      const store = holding(pairOf('old'));
      const api = createApiClient({ baseUrl, store, fetchImpl });

      const failure = await rejection(run(api));

      expect(failure).toBeInstanceOf(ApiError);
      expect(failure).toMatchObject({ problem: { title, status: 401 } });
      expect(
        sent.map(({ method, path, headers }) => `${method} ${path} ${headers.Authorization ?? ''}`),
      ).toEqual([
        'GET /users/me Bearer old-access',
        'POST /auth/refresh Bearer old-access',
        'GET /users/me Bearer new-access',
      ]);
      expect(store.saved).toEqual([pairOf('new')]);
    },
  );

  it('with no pair stored, fails with the 401 at once without asking for a refresh', async () => {
    const { sent, fetchImpl } = fakeService(() => empty(401, 'Unauthorized'));
    const api = createApiClient({ baseUrl, fetchImpl });
    expect(await rejection(api.get('/users/me'))).toMatchObject({
      problem: { title: 'Unauthorized', status: 401 },
    });
    expect(sent).toHaveLength(1);
    await expect(api.refresh()).resolves.toBe(false);
  });

  it('keeps the pair and tells nobody when the refresh fails with another status', async () => {
    const { fetchImpl } = lapsedToken(() => empty(500));
    const store = holding(pairOf('old'));
    const api = createApiClient({ baseUrl, store, fetchImpl });
    const signedOut = vi.fn();
    api.onSignedOut(signedOut);

    const failure = await rejection(api.get('/users/me'));

    expect(failure).toMatchObject({ problem: { title: 'Request failed', status: 401 } });
    expect(store.load()).toEqual(pairOf('old'));
    expect(store.saved).toEqual([]);
    expect(signedOut).not.toHaveBeenCalled();
  });

  it.each([400, 401])(
    'ends the sign-in when the refresh is refused with %i, telling the listeners in order',
    async (status) => {
      const { fetchImpl } = lapsedToken(() => json({ title: 'Sign in again.', status }, status));
      const store = holding(pairOf('old'));
      const api = createApiClient({ baseUrl, store, fetchImpl });
      const told: string[] = [];
      api.onSignedOut(() => told.push('first'));
      const removeSecond = api.onSignedOut(() => told.push('removed'));
      api.onSignedOut(() => told.push('third'));
      removeSecond();

      await expect(api.refresh()).resolves.toBe(false);

      expect(store.saved).toEqual([undefined]);
      expect(api.signedIn()).toBe(false);
      expect(told).toEqual(['first', 'third']);
    },
  );

  it('fails every waiting request with the refresh transport failure, then tries afresh', async () => {
    const broken = new TypeError('Failed to fetch');
    let refreshFails = true;
    const { fetchImpl } = lapsedToken(() => {
      if (refreshFails) throw broken;
      return json(pairOf('new'));
    });
    const api = createApiClient({ baseUrl, store: holding(pairOf('old')), fetchImpl });

    const failures = await Promise.all([rejection(api.get('/a')), rejection(api.get('/b'))]);
    expect(failures).toEqual([broken, broken]);

    refreshFails = false;
    await expect(api.get('/a')).resolves.toEqual({ ok: '/a' });
  });

  it('fails when the refresh answers success with a body that is not JSON', async () => {
    const { fetchImpl } = lapsedToken(() => new Response('not json'));
    const store = holding(pairOf('old'));
    const api = createApiClient({ baseUrl, store, fetchImpl });
    expect(await rejection(api.get('/users/me'))).toBeInstanceOf(SyntaxError);
    expect(store.load()).toEqual(pairOf('old'));
  });
});

describe('a download', () => {
  it('answers the bytes with their media type, after refreshing a lapsed token', async () => {
    const { sent, fetchImpl } = fakeService(({ path, headers }) => {
      if (path === '/auth/refresh') return json(pairOf('new'));
      if (headers.Authorization !== 'Bearer new-access') return empty(401);
      return new Response(new Uint8Array([0xff, 0xd8, 0xff, 0xd9]), {
        headers: { 'Content-Type': 'image/jpeg' },
      });
    });
    const api = createApiClient({ baseUrl, store: holding(pairOf('old')), fetchImpl });

    const picture = await api.download('/support/attachments/a1');

    expect(picture.type).toBe('image/jpeg');
    expect([...new Uint8Array(await picture.arrayBuffer())]).toEqual([0xff, 0xd8, 0xff, 0xd9]);
    expect(sent.map(({ method, path }) => `${method} ${path}`)).toEqual([
      'GET /support/attachments/a1',
      'POST /auth/refresh',
      'GET /support/attachments/a1',
    ]);
  });

  it.each([
    { refusal: 'a reason phrase', response: () => empty(404, 'Not Found'), title: 'Not Found' },
    {
      refusal: 'a problem record but no reason phrase',
      response: () => json({ title: 'The picture is gone.', status: 404 }, 404),
      title: 'Download failed',
    },
  ])('refused with $refusal, fails with that title', async ({ response, title }) => {
    const { fetchImpl } = fakeService(response);
    const failure = await rejection(
      createApiClient({ baseUrl, fetchImpl }).download('/support/attachments/x'),
    );
    expect(failure).toMatchObject({ message: title, problem: { title, status: 404 } });
  });
});

describe('the account operations', () => {
  it('create a guest with a POST that has no body at all, and keep its pair', async () => {
    const { sent, fetchImpl } = fakeService(() => json(pairOf('guest')));
    const store = holding(undefined);
    const api = createApiClient({ baseUrl, store, fetchImpl });
    await expect(api.guest()).resolves.toEqual(pairOf('guest'));
    expect(sent).toEqual([{ method: 'POST', path: '/auth/guest', headers: {}, body: null }]);
    expect(store.saved).toEqual([pairOf('guest')]);
  });

  it.each([
    { with: 'no code', code: undefined, body: { email: 'a@b.c', password: 'pw' } },
    { with: 'a code', code: '123456', body: { email: 'a@b.c', password: 'pw', mfaCode: '123456' } },
  ])('sign in with $with, sending mfaCode only when there is one', async ({ code, body }) => {
    const { sent, fetchImpl } = fakeService(() => json(pairOf('account')));
    const api = createApiClient({ baseUrl, fetchImpl });
    await api.login('a@b.c', 'pw', code);
    expect(JSON.parse(sent[0]?.body as string)).toEqual(body);
    expect(api.signedIn()).toBe(true);
  });

  it('sign out by forgetting the pair first, then telling the service without a bearer token', async () => {
    const store = holding(pairOf('old'));
    let heldWhileTelling: TokenPair | undefined = pairOf('unseen');
    const { sent, fetchImpl } = fakeService(() => {
      heldWhileTelling = store.load();
      return empty(204);
    });
    const api = createApiClient({ baseUrl, store, fetchImpl });
    const signedOut = vi.fn();
    api.onSignedOut(signedOut);

    await api.logout();

    expect(sent).toEqual([
      {
        method: 'POST',
        path: '/auth/logout',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ refreshToken: 'old-refresh' }),
      },
    ]);
    expect(heldWhileTelling).toBeUndefined();
    expect(store.saved).toEqual([undefined]);
    expect(signedOut).not.toHaveBeenCalled();
  });

  it('sign out without failing when the service cannot be reached, or with nothing to end', async () => {
    const store = holding(pairOf('old'));
    const api = createApiClient({
      baseUrl,
      store,
      fetchImpl: () => Promise.reject(new TypeError('offline')),
    });
    await expect(api.logout()).resolves.toBeUndefined();
    expect(api.signedIn()).toBe(false);
    await expect(api.logout()).resolves.toBeUndefined();
  });

  it('answer the current access token, or empty text, without refreshing', async () => {
    const { sent, fetchImpl } = fakeService(() => empty(500));
    const store = holding(pairOf('now'));
    const api = createApiClient({ baseUrl, store, fetchImpl });
    await expect(api.accessToken()).resolves.toBe('now-access');
    store.save(undefined);
    await expect(api.accessToken()).resolves.toBe('');
    expect(sent).toEqual([]);
  });
});

describe('errorText', () => {
  it.each([
    {
      failure: new ApiError({ title: 'This ID is not online.', status: 404 }),
      text: 'This ID is not online.',
    },
    { failure: new TypeError('Failed to fetch'), text: 'Failed to fetch' },
    { failure: 'not permitted', text: 'Something went wrong.' },
    { failure: undefined, text: 'Something went wrong.' },
  ])('shows $text', ({ failure, text }) => {
    expect(errorText(failure)).toBe(text);
  });
});

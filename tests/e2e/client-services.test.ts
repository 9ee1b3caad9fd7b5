import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import {
  ApiError,
  createApiClient,
  type ApiClient,
  type FetchImpl,
} from '../../apps/desktop/frontend/services/apiClient';
import {
  deviceKey,
  findOrRegisterDevice,
} from '../../apps/desktop/frontend/services/devicePresence';
import type {
  Device,
  ProblemRecord,
  Session,
  SessionRequest,
  TokenPair,
} from '../../apps/desktop/frontend/services/records';
import { devices, sessions, users } from '../../apps/desktop/frontend/services/resources';
import {
  buildHubConnection,
  SessionHub,
  type SignalMessage,
} from '../../apps/desktop/frontend/services/sessionHub';
import { isGuestPair } from '../../apps/desktop/frontend/services/tokenPair';
import {
  guestStorageKey,
  TokenStore,
  type KeyValueStorage,
} from '../../apps/desktop/frontend/services/tokenStore';
import { verifiedAccount } from './fixtures/accounts';
import { authenticatorCode, currentStep } from './fixtures/authenticator';
import { startService, type RunningService, type ServiceOptions } from './fixtures/service';

// Long enough for any event on loopback; it only turns a missing event into a failure.
const waitForEvent = { timeout: 5_000 };
// Access tokens of the short-lived service last 2 s; this only bounds the wait for the lapse.
const waitForLapse = { timeout: 10_000, interval: 250 };

/** The page's local storage, kept in a map; `writes` lists every key and value set, in order. */
class MemoryStorage implements KeyValueStorage {
  readonly writes: [key: string, value: string][] = [];
  readonly #entries = new Map<string, string>();

  getItem(key: string): string | null {
    return this.#entries.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    this.writes.push([key, value]);
    this.#entries.set(key, value);
  }

  removeItem(key: string): void {
    this.#entries.delete(key);
  }
}

/** One exchange as the client sent it. */
interface Sent {
  /** Method and path under `/api/v1`, such as `POST /auth/refresh`. */
  readonly line: string;
  readonly authorization: string | undefined;
  /** The JSON body, parsed; null when there was none. */
  readonly body: unknown;
}

/** The client services of one browser page of the interface. */
interface Page {
  readonly api: ApiClient;
  readonly store: TokenStore;
  readonly storage: MemoryStorage;
  /** Every exchange of `api`, in the order they went out. */
  readonly sent: Sent[];
}

/**
 * Boots the client services as a browser page does: the token store takes up what `storage`
 * holds, then the client is made over it. Exchanges go out through `through`.
 */
async function openPage(
  baseUrl: string,
  {
    storage = new MemoryStorage(),
    through = (url, exchange) => fetch(url, exchange),
  }: { storage?: MemoryStorage; through?: FetchImpl } = {},
): Promise<Page> {
  const store = new TokenStore(undefined, storage);
  await store.loadTokens();
  const sent: Sent[] = [];
  const fetchImpl: FetchImpl = (url, exchange) => {
    const { pathname, search } = new URL(url);
    sent.push({
      line: `${exchange.method} ${pathname.replace(/^\/api\/v1/, '')}${search}`,
      authorization: exchange.headers.Authorization,
      body: typeof exchange.body === 'string' ? (JSON.parse(exchange.body) as unknown) : null,
    });
    return through(url, exchange);
  };
  const api = createApiClient({ baseUrl, appVersion: '0.1.0', store, fetchImpl });
  return { api, store, storage, sent };
}

const lines = (sent: readonly Sent[]) => sent.map(({ line }) => line);

/** The problem record `call` was refused with; fails when the service did not refuse it. */
async function refusal(call: Promise<unknown>): Promise<ProblemRecord> {
  const failure = await call.then(
    () => undefined,
    (error: unknown) => error,
  );
  if (!(failure instanceof ApiError)) {
    throw new Error(`expected a refusal of the service, got ${String(failure)}`);
  }
  return failure.problem;
}

/** Starts a service before the calling suite and stops it after; answers its address. */
function serviceDuring(options: ServiceOptions): () => string {
  let service: RunningService | undefined;
  beforeAll(async () => {
    service = await startService(options);
  });
  afterAll(async () => {
    await service?.stop();
  });
  return () => {
    if (service === undefined) throw new Error('the service did not start');
    return service.url;
  };
}

const password = 'correct horse battery';
let accountsMade = 0;

/** Registers a new account and verifies its address through the link in the outbox. */
async function newAccount(baseUrl: string): Promise<string> {
  accountsMade += 1;
  const email = `user${String(accountsMade)}@example.com`;
  await verifiedAccount(baseUrl, email, password);
  return email;
}

/** Waits until the service turns `pair`'s access token away; it asks directly, so nothing refreshes. */
async function untilLapsed(baseUrl: string, pair: TokenPair): Promise<void> {
  await vi.waitFor(async () => {
    const probe = await fetch(`${baseUrl}/api/v1/users/me`, {
      headers: { Authorization: `Bearer ${pair.accessToken}` },
    });
    await probe.arrayBuffer();
    expect(probe.status).toBe(401);
  }, waitForLapse);
}

describe('with a development service', () => {
  const url = serviceDuring({ development: true });

  describe('a guest', () => {
    it('keeps a guest pair in the page storage, which a reload takes up again', async () => {
      const page = await openPage(url());
      const pair = await page.api.guest();
      expect(isGuestPair(pair)).toBe(true);
      const me = await users.me(page.api);
      expect(me.isGuest).toBe(true);
      expect(JSON.parse(page.storage.getItem(guestStorageKey) ?? 'null')).toEqual(pair);

      const reloaded = await openPage(url(), { storage: page.storage });
      expect(reloaded.store.load()).toEqual(pair);
      expect(await users.me(reloaded.api)).toEqual(me);
      expect(lines(reloaded.sent)).toEqual(['GET /users/me']);
    });

    it("loses the stored guest when an account signs in, and keeps the account's pair in memory only", async () => {
      const email = await newAccount(url());
      const page = await openPage(url());
      await page.api.guest();
      const pair = await page.api.login(email, password);
      expect(isGuestPair(pair)).toBe(false);
      expect(page.storage.getItem(guestStorageKey)).toBeNull();
      expect(await users.me(page.api)).toMatchObject({ email, isGuest: false });

      const reloaded = await openPage(url(), { storage: page.storage });
      expect(reloaded.api.signedIn()).toBe(false);
    });
  });

  describe('an account', () => {
    it('is asked for its authenticator code, without a refresh, and signs in with it', async () => {
      const email = await newAccount(url());
      const page = await openPage(url());
      await page.api.login(email, password);
      const { secret } = await users.setUpMfa(page.api);
      await users.enableMfa(page.api, authenticatorCode(secret, currentStep()), password);
      await page.api.logout();
      // Signed out, the application goes on as a guest, who then signs in with the account.
      const guest = await page.api.guest();
      page.sent.splice(0);

      expect(await refusal(page.api.login(email, password))).toMatchObject({
        status: 401,
        code: 'mfa_required',
      });
      expect(page.sent).toEqual([
        {
          line: 'POST /auth/login',
          authorization: `Bearer ${guest.accessToken}`,
          body: { email, password },
        },
      ]);
      expect(page.store.load()).toEqual(guest);

      // Each code is taken only once, and enabling took this step's; the service also accepts
      // the next step's, as it allows an authenticator's clock to run a step ahead.
      await page.api.login(email, password, authenticatorCode(secret, currentStep() + 1));
      expect(await users.me(page.api)).toMatchObject({ email, mfaEnabled: true });
    });

    it('signs out without a bearer token, and the service forgets its refresh token', async () => {
      const email = await newAccount(url());
      const page = await openPage(url());
      const pair = await page.api.login(email, password);
      page.sent.splice(0);

      await page.api.logout();
      expect(page.sent).toEqual([
        {
          line: 'POST /auth/logout',
          authorization: undefined,
          body: { refreshToken: pair.refreshToken },
        },
      ]);
      expect(page.api.signedIn()).toBe(false);

      const stale = await openPage(url());
      stale.store.save(pair);
      expect(await stale.api.refresh()).toBe(false);
      expect(lines(stale.sent)).toEqual(['POST /auth/refresh']);
      expect(stale.api.signedIn()).toBe(false);
    });
  });

  describe('this computer as a device', () => {
    /** A new guest's page with its user record; the exchanges of signing in are forgotten. */
    async function newGuest() {
      const page = await openPage(url());
      await page.api.guest();
      const user = await users.me(page.api);
      page.sent.splice(0);
      return { page, user };
    }

    it('is registered on the first start and found again on the next', async () => {
      const { page, user } = await newGuest();
      const device = await findOrRegisterDevice(page.api, user, page.storage, 'windows');
      expect(device).toMatchObject({ name: 'windows computer', platform: 'windows' });
      expect(page.sent.filter(({ line }) => line === 'POST /devices')).toEqual([
        {
          line: 'POST /devices',
          authorization: expect.stringMatching(/^Bearer /) as string,
          body: { name: 'windows computer', platform: 'windows' },
        },
      ]);
      const written = [[deviceKey(user.id), device.id]];
      expect(page.storage.writes.filter(([key]) => key !== guestStorageKey)).toEqual(written);

      page.sent.splice(0);
      expect(await findOrRegisterDevice(page.api, user, page.storage, 'windows')).toEqual(device);
      expect(lines(page.sent)).toEqual(['GET /devices']);
      expect(page.storage.writes.filter(([key]) => key !== guestStorageKey)).toEqual(written);
    });

    it('is registered once when two starts overlap', async () => {
      const { page, user } = await newGuest();
      const [first, second] = await Promise.all([
        findOrRegisterDevice(page.api, user, page.storage, 'windows'),
        findOrRegisterDevice(page.api, user, page.storage, 'windows'),
      ]);
      expect(second).toEqual(first);
      expect(lines(page.sent)).toEqual(['GET /devices', 'POST /devices']);
      expect(await devices.list(page.api)).toEqual([first]);
    });

    it('is registered anew once its device was removed on the service', async () => {
      const { page, user } = await newGuest();
      const removed = await findOrRegisterDevice(page.api, user, page.storage, 'windows');
      await devices.remove(page.api, removed.id);
      page.sent.splice(0);

      const device = await findOrRegisterDevice(page.api, user, page.storage, 'windows');
      expect(device.id).not.toBe(removed.id);
      expect(lines(page.sent)).toEqual(['GET /devices', 'POST /devices']);
      expect(page.storage.getItem(deviceKey(user.id))).toBe(device.id);
    });
  });
});

describe('with access tokens that lapse after 2 s', () => {
  const url = serviceDuring({ arguments: ['--access-token-seconds', '2'] });

  it('renews the pair once for three requests refused together and repeats each', async () => {
    // The refresh is held back until all three requests have been refused, so that each of
    // them meets it in flight.
    let refused = 0;
    const page = await openPage(url(), {
      through: async (address, exchange) => {
        if (address.endsWith('/auth/refresh')) {
          await vi.waitFor(() => {
            expect(refused).toBe(3);
          }, waitForEvent);
        }
        const response = await fetch(address, exchange);
        if (response.status === 401) refused += 1;
        return response;
      },
    });
    const lapsed = await page.api.guest();
    await untilLapsed(url(), lapsed);
    page.sent.splice(0);

    const answers = await Promise.all([1, 2, 3].map(() => users.me(page.api)));
    expect(new Set(answers.map(({ id }) => id)).size).toBe(1);
    const renewed = page.store.load();
    if (renewed === undefined) throw new Error('the renewed pair was not kept');
    expect(renewed.accessToken).not.toBe(lapsed.accessToken);
    expect(renewed.refreshToken).not.toBe(lapsed.refreshToken);
    expect(JSON.parse(page.storage.getItem(guestStorageKey) ?? 'null')).toEqual(renewed);

    const asked = (pair: TokenPair) => ({
      line: 'GET /users/me',
      authorization: `Bearer ${pair.accessToken}`,
      body: null,
    });
    expect(page.sent).toEqual([
      asked(lapsed),
      asked(lapsed),
      asked(lapsed),
      {
        line: 'POST /auth/refresh',
        authorization: `Bearer ${lapsed.accessToken}`,
        body: { refreshToken: lapsed.refreshToken },
      },
      asked(renewed),
      asked(renewed),
      asked(renewed),
    ]);
  });

  it.each([
    {
      refresh: 'whose sign-in was ended on another page',
      spoil: async (pair: TokenPair) => {
        const other = await openPage(url());
        other.store.save(pair);
        await other.api.logout();
        return pair;
      },
    },
    {
      refresh: 'the service never issued',
      spoil: (pair: TokenPair) => Promise.resolve({ ...pair, refreshToken: 'forged' }),
    },
  ])(
    'forgets the pair and tells its listeners when a refresh token $refresh is refused',
    async ({ spoil }) => {
      const page = await openPage(url());
      const pair = await spoil(await page.api.guest());
      page.store.save(pair);
      const told: string[] = [];
      page.api.onSignedOut(() => told.push('first'));
      const removeListener = page.api.onSignedOut(() => told.push('removed'));
      page.api.onSignedOut(() => told.push('last'));
      removeListener();
      await untilLapsed(url(), pair);
      page.sent.splice(0);

      expect(await refusal(users.me(page.api))).toMatchObject({ status: 401 });
      expect(lines(page.sent)).toEqual(['GET /users/me', 'POST /auth/refresh']);
      expect(page.api.signedIn()).toBe(false);
      expect(page.storage.getItem(guestStorageKey)).toBeNull();
      expect(told).toEqual(['first', 'last']);
    },
  );
});

describe('the session hub', () => {
  const url = serviceDuring({});

  /** A guest's page with this computer registered, as the application starts. */
  async function guestComputer() {
    const page = await openPage(url());
    await page.api.guest();
    const device = await findOrRegisterDevice(
      page.api,
      await users.me(page.api),
      page.storage,
      'windows',
    );
    return { api: page.api, device };
  }

  const askFor = (device: Device): SessionRequest => ({
    devicePublicId: device.publicId,
    permissions: 'ScreenView',
    adImpressionId: null,
    waitTicketId: null,
  });

  /** Runs `use` with a started hub for each client and stops every one of them afterwards. */
  async function withHubs(
    clients: readonly ApiClient[],
    use: (hubs: SessionHub[]) => Promise<void>,
  ): Promise<void> {
    const hubs = clients.map((api) => new SessionHub(buildHubConnection(url(), api, {})));
    try {
      await Promise.all(hubs.map((hub) => hub.start()));
      await use(hubs);
    } finally {
      await Promise.all(hubs.map((hub) => hub.stop()));
    }
  }

  it("hands a request for the host's computer to each handler until one is taken off", async () => {
    const [host, viewer] = await Promise.all([guestComputer(), guestComputer()]);
    await withHubs([host.api], async ([hub]) => {
      if (hub === undefined) throw new Error('no hub');
      const kept: Session[] = [];
      const takenOff: Session[] = [];
      const keep = (session: Session) => {
        kept.push(session);
      };
      const takeOff = (session: Session) => {
        takenOff.push(session);
      };
      hub.on('sessionRequested', takeOff);
      hub.on('sessionRequested', keep);

      const first = await sessions.request(viewer.api, askFor(host.device));
      expect(first.devicePublicId).toBe(host.device.publicId);
      await vi.waitFor(() => {
        expect(kept).toEqual([first]);
      }, waitForEvent);
      expect(takenOff).toEqual([first]);

      hub.off('sessionRequested', takeOff);
      const second = await sessions.request(viewer.api, askFor(host.device));
      // Events reach one connection in the order they were sent, so the first is long handled.
      await vi.waitFor(() => {
        expect(kept).toEqual([first, second]);
      }, waitForEvent);
      expect(takenOff).toEqual([first]);
    });
  });

  it('relays a signal of the host to the viewer of an active session', async () => {
    const [host, viewer] = await Promise.all([guestComputer(), guestComputer()]);
    await withHubs([host.api, viewer.api], async ([hostHub, viewerHub]) => {
      if (hostHub === undefined || viewerHub === undefined) throw new Error('no hubs');
      const { id } = await sessions.request(viewer.api, askFor(host.device));
      await sessions.approve(host.api, id, 'ScreenView');
      const heard: SignalMessage[] = [];
      viewerHub.on('signal', (message) => {
        heard.push(message);
      });

      await hostHub.signal(id, 'offer', '{"sdp":"v=0"}');
      await vi.waitFor(() => {
        expect(heard).toEqual([{ sessionId: id, type: 'offer', payload: '{"sdp":"v=0"}' }]);
      }, waitForEvent);
    });
  });
});

import { HubConnectionState, type HubConnection } from '@microsoft/signalr';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  callApi,
  eventTimeoutMs,
  guestAt,
  HubClients,
  nextEvent,
  requestSession,
  type Guest,
  type Party,
  type Session,
} from './fixtures/hubClients';
import { startService, type RunningService } from './fixtures/service';
import { within } from './fixtures/within';

/** A host and a viewer, both connected, and a session between them. */
interface Meeting {
  host: Party;
  viewer: Party;
  session: Session;
}

interface HubEvent {
  name: string;
  argument: unknown;
}

// The client's reconnect schedule tries again after 0 and 2 s, then after 10 s.
const reconnectTimeoutMs = 15_000;
const eventNames = [
  'sessionRequested',
  'sessionStarted',
  'sessionApproved',
  'permissionsChanged',
  'sessionEnded',
  'signal',
];

let service: RunningService | undefined;
const clients = new HubClients();

beforeAll(async () => {
  service = await startService();
});

afterAll(async () => {
  await closeConnections();
  await service?.stop();
});

function running(): RunningService {
  if (service === undefined) throw new Error('the service did not start');
  return service;
}

/** Calls the API and returns its JSON answer, if any; a refusal fails the calling test. */
function api<T>(method: string, path: string, token?: string, body?: unknown): Promise<T> {
  return callApi<T>(running().url, method, path, token, body);
}

function guestWithDevice(): Promise<Guest> {
  return guestAt(running().url);
}

/** A hub connection configured as the application configures it, not yet started. */
function buildHub(token?: string): HubConnection {
  return clients.build(running().url, token);
}

function closeConnections(): Promise<void> {
  return clients.closeAll();
}

function connect(guest: Guest): Promise<Party> {
  return clients.connect(guest);
}

/** Every event `hub` receives from now on, in order of arrival. */
function recordEvents(hub: HubConnection): HubEvent[] {
  const heard: HubEvent[] = [];
  for (const name of eventNames) {
    hub.on(name, (argument: unknown) => heard.push({ name, argument }));
  }
  return heard;
}

type Stage = 'Pending' | 'Active' | 'Ended';
type Role = 'host' | 'viewer';

/** A host and a viewer, both connected, with a session of theirs brought to `stage`. */
async function sessionAt(stage: Stage): Promise<Meeting> {
  const [host, viewer] = await Promise.all([
    guestWithDevice().then(connect),
    guestWithDevice().then(connect),
  ]);
  const session = await requestSession(viewer, host);
  if (stage !== 'Pending') {
    await api('POST', `/sessions/${session.id}/approve`, host.token, { permissions: 'ScreenView' });
  }
  if (stage === 'Ended') await api('POST', `/sessions/${session.id}/end`, host.token, {});
  return { host, viewer, session };
}

/** One party of `meeting` signals; returns the call's result and what each party heard. */
async function relay(meeting: Meeting, from: Role, type: string, payload: string) {
  const heard = [meeting.host, meeting.viewer].map(({ hub }) => nextEvent(hub, 'signal'));
  const result: unknown = await meeting[from].hub.invoke(
    'Signal',
    meeting.session.id,
    type,
    payload,
  );
  return { result, heard: await Promise.all(heard) };
}

describe('connecting to the hub', () => {
  afterAll(closeConnections);

  it('accepts a guest with a valid token', async () => {
    const { hub } = await connect(await guestWithDevice());
    expect(hub.state).toBe(HubConnectionState.Connected);
    expect(hub.connectionId).toMatch(/\S/);
  });

  it.each([
    { refused: 'without a token', token: undefined },
    { refused: 'with a token the service never issued', token: 'not-a-token' },
  ])('is refused $refused', async ({ token }) => {
    const hub = buildHub(token);
    await expect(hub.start()).rejects.toThrow(/Status code '401'/);
    expect(hub.state).toBe(HubConnectionState.Disconnected);

    const negotiate = await fetch(`${running().url}/hubs/session/negotiate?negotiateVersion=1`, {
      method: 'POST',
      headers: token === undefined ? {} : { Authorization: `Bearer ${token}` },
    });
    expect(negotiate.status).toBe(401);
  });
});

describe('session events', () => {
  afterAll(closeConnections);

  it("reach every connection of the host's user and no other user", async () => {
    const [host, viewer, stranger] = await Promise.all([
      guestWithDevice(),
      guestWithDevice(),
      guestWithDevice(),
    ]);
    const [first, second, third] = await Promise.all([
      connect(host),
      connect(host),
      connect(stranger),
    ]);
    const heardByStranger = recordEvents(third.hub);

    const atFirst = nextEvent<Session>(first.hub, 'sessionRequested');
    const atSecond = nextEvent<Session>(second.hub, 'sessionRequested');
    const session = await requestSession(viewer, host);
    expect(await atFirst).toEqual(session);
    expect(await atSecond).toEqual(session);

    // Events to one connection arrive in the order they were sent, so a later event of the
    // stranger's own comes after anything misdirected to it before.
    const ownRequest = nextEvent<Session>(third.hub, 'sessionRequested');
    const own = await requestSession(await guestWithDevice(), stranger);
    await ownRequest;
    expect(heardByStranger).toEqual([{ name: 'sessionRequested', argument: own }]);
  });

  it('follow a session from its request to its end', async () => {
    const [host, viewer] = await Promise.all([
      guestWithDevice().then(connect),
      guestWithDevice().then(connect),
    ]);

    const requested = nextEvent<Session>(host.hub, 'sessionRequested');
    const session = await requestSession(viewer, host, 'ScreenView, Mouse, Keyboard');
    expect(session).toMatchObject({
      status: 'Pending',
      devicePublicId: host.device.publicId,
      requested: 'ScreenView, Mouse, Keyboard',
      viewerPublicId: viewer.device.publicId,
      isGuest: true,
    });
    expect(await requested).toEqual(session);

    const approved = nextEvent(viewer.hub, 'sessionApproved');
    await api('POST', `/sessions/${session.id}/approve`, host.token, {
      permissions: 'ScreenView, Mouse',
    });
    expect(await approved).toEqual({ id: session.id });

    const changed = nextEvent(viewer.hub, 'permissionsChanged');
    await api('PUT', `/sessions/${session.id}/permissions`, host.token, {
      permissions: 'ScreenView',
    });
    expect(await changed).toEqual({ id: session.id });

    // The client matches event names without regard to case.
    const endedAtHost = nextEvent(host.hub, 'SessionEnded');
    const endedAtViewer = nextEvent(viewer.hub, 'sessionEnded');
    await api('POST', `/sessions/${session.id}/end`, viewer.token, {});
    const ended = { id: session.id, reason: 'ended_by_viewer' };
    expect(await endedAtHost).toEqual(ended);
    expect(await endedAtViewer).toEqual(ended);
  });
});

describe('the Signal method', () => {
  let active: Meeting;
  let pending: Meeting;
  let ended: Meeting;
  let stranger: Party;

  beforeAll(async () => {
    [active, pending, ended, stranger] = await Promise.all([
      sessionAt('Active'),
      sessionAt('Pending'),
      sessionAt('Ended'),
      guestWithDevice().then(connect),
    ]);
  });
  afterAll(closeConnections);

  const largestPayload = 'x'.repeat(64 * 1024);

  it.each([
    { type: 'ready', from: 'viewer', payload: '{"role":"viewer"}' },
    { type: 'offer', from: 'host', payload: '{"sdp":"v=0\\r\\no=- 1 2 IN IP4 0"}' },
    { type: 'answer', from: 'viewer', payload: '{"sdp":"v=0"}' },
    { type: 'candidate', from: 'host', payload: largestPayload },
  ] as const)('relays $type from the $from to both parties', async ({ type, from, payload }) => {
    const { result, heard } = await relay(active, from, type, payload);
    expect(result).toBeUndefined();
    const sent = { sessionId: active.session.id, type, payload };
    expect(heard).toEqual([sent, sent]);
  });

  it.each([
    {
      refused: 'a user outside the session',
      caller: () => stranger,
      sessionId: () => active.session.id,
      error: 'There is no such session.',
    },
    {
      refused: 'an unknown session',
      caller: () => active.viewer,
      sessionId: () => 'no-such-session',
      error: 'There is no such session.',
    },
    {
      refused: 'an unknown message type',
      caller: () => active.viewer,
      sessionId: () => active.session.id,
      type: 'hello',
      error: 'The message type must be ready, offer, answer or candidate.',
    },
    {
      refused: 'a payload over 64 KiB',
      caller: () => active.viewer,
      sessionId: () => active.session.id,
      payload: `${largestPayload}x`,
      error: 'The payload is larger than 64 KiB.',
    },
    {
      refused: 'a session still waiting for its answer',
      caller: () => pending.viewer,
      sessionId: () => pending.session.id,
      error: 'The session is not active.',
    },
    {
      refused: 'a session that has ended',
      caller: () => ended.host,
      sessionId: () => ended.session.id,
      error: 'The session is not active.',
    },
    {
      refused: 'a method the hub does not have',
      caller: () => active.viewer,
      sessionId: () => active.session.id,
      method: 'Relay',
      error: "Unknown hub method 'Relay'",
    },
  ])(
    'refuses $refused and relays nothing',
    async ({ caller, sessionId, method = 'Signal', type = 'offer', payload = '{}', error }) => {
      const { hub } = caller();
      await expect(hub.invoke(method, sessionId(), type, payload)).rejects.toThrow(error);
      expect(hub.state).toBe(HubConnectionState.Connected);

      // Signals to a connection arrive in order: the next one the parties hear is a later one.
      const later = { sessionId: active.session.id, type: 'ready', payload: 'later' };
      expect((await relay(active, 'viewer', later.type, later.payload)).heard).toEqual([
        later,
        later,
      ]);
    },
  );
});

// Last, since it restarts the service that the other tests use.
describe('after the service restarts', () => {
  afterAll(closeConnections);

  it('reconnects and delivers events again', async () => {
    const [host, viewer] = await Promise.all([
      guestWithDevice().then(connect),
      guestWithDevice().then(connect),
    ]);
    const firstId = host.hub.connectionId;
    const reconnected = [host, viewer].map(
      ({ hub }) =>
        new Promise<string | undefined>((resolve) => {
          hub.onreconnected(resolve);
        }),
    );
    const reconnecting = new Promise<Error | undefined>((resolve) => {
      host.hub.onreconnecting(resolve);
    });

    await running().restart();
    expect(
      await within(reconnecting, 'noticing the lost connection', eventTimeoutMs),
    ).toBeInstanceOf(Error);
    const [hostId] = await within(Promise.all(reconnected), 'reconnecting', reconnectTimeoutMs);
    expect(host.hub.state).toBe(HubConnectionState.Connected);
    expect(hostId).toBe(host.hub.connectionId);
    expect(hostId).not.toBe(firstId);

    const requested = nextEvent<Session>(host.hub, 'sessionRequested');
    const session = await requestSession(viewer, host);
    expect(await requested).toEqual(session);
    const approved = nextEvent(viewer.hub, 'sessionApproved');
    await api('POST', `/sessions/${session.id}/approve`, host.token, { permissions: 'ScreenView' });
    expect(await approved).toEqual({ id: session.id });
  });
});

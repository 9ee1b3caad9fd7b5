import { HubConnectionState, type HubConnection } from '@microsoft/signalr';
import { setTimeout as sleep } from 'node:timers/promises';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startCluster, type Cluster } from './fixtures/cluster';
import {
  callApi,
  guestAt,
  HubClients,
  nextEvent,
  requestSession,
  type Guest,
  type Party,
  type Session,
} from './fixtures/hubClients';
import { within } from './fixtures/within';

/** A viewer and a host, both connected, and an approved session between them. */
interface Meeting {
  viewer: Party;
  host: Party;
  session: Session;
}

type Role = 'viewer' | 'host';

// The shortest time the service lets a request wait for the owner's answer.
const requestSeconds = 5;
// The timers act through a lease that may still be held by an instance stopped before.
const expiryTimeoutMs = requestSeconds * 1_000 + 30_000;
// The client tries again after 0, 2, 10 and 30 s, and nginx leaves out an instance that refused
// a connection for a few seconds.
const reconnectTimeoutMs = 45_000;
// Each instance looks for overdue requests every second: a second ending would come within this.
const quietMs = 3_000;

let cluster: Cluster | undefined;
const clients = new HubClients();

beforeAll(async () => {
  // Instance 2 waits, so that the first hub to connect through nginx can only reach instance 1.
  cluster = await startCluster({
    arguments: ['--request-seconds', String(requestSeconds)],
    running: 1,
  });
}, 120_000);

afterEach(closeConnections);

afterAll(async () => {
  await closeConnections();
  await cluster?.stop();
});

function running(): Cluster {
  if (cluster === undefined) throw new Error('the cluster did not start');
  return cluster;
}

/** Calls the API of the service that `party` talks to, as that party. */
function api<T>(party: Guest, method: string, path: string, body?: unknown): Promise<T> {
  return callApi<T>(party.base, method, path, party.token, body);
}

function connect(guest: Guest): Promise<Party> {
  return clients.connect(guest);
}

function closeConnections(): Promise<void> {
  return clients.closeAll();
}

/** Every argument of the event `name` that `hub` receives from now on, in order of arrival. */
function recordEvents(hub: HubConnection, name: string): unknown[] {
  const heard: unknown[] = [];
  hub.on(name, (argument: unknown) => heard.push(argument));
  return heard;
}

/** Resolves when `hub` has reconnected by itself, with its new connection's id. */
function reconnected(hub: HubConnection): Promise<string | undefined> {
  return new Promise((resolve) => {
    hub.onreconnected(resolve);
  });
}

/**
 * The viewer's hub on instance 1 and the host's on instance 2, with the viewer's request
 * approved. The viewer talks to nginx, which can only take it to instance 1, since instance 2 is
 * not running when the viewer connects; the host talks to instance 2 alone, so whatever reaches
 * the host comes from instance 2.
 */
async function splitMeeting(): Promise<Meeting> {
  const {
    url,
    instances: [first, second],
    serving,
  } = running();
  await second.stop();
  await first.start();
  await serving();
  await expect(fetch(`${second.url}/api/v1/health`)).rejects.toThrow();
  const viewer = await connect(await guestAt(url));

  await second.start();
  const host = await connect(await guestAt(second.url));
  const requested = nextEvent<Session>(host.hub, 'sessionRequested');
  const session = await requestSession(viewer, host);
  expect(await requested).toEqual(session);
  const approved = nextEvent(viewer.hub, 'sessionApproved');
  await api(host, 'POST', `/sessions/${session.id}/approve`, { permissions: 'ScreenView, Mouse' });
  expect(await approved).toEqual({ id: session.id });
  return { viewer, host, session };
}

/** One party signals, and both hear it, the other on the instance that holds its hub. */
async function expectRelayed(meeting: Meeting, from: Role, type: string): Promise<void> {
  const payload = JSON.stringify({ from, type });
  const heard = [meeting.viewer, meeting.host].map(({ hub }) => nextEvent(hub, 'signal'));
  await meeting[from].hub.invoke('Signal', meeting.session.id, type, payload);
  const sent = { sessionId: meeting.session.id, type, payload };
  expect(await Promise.all(heard)).toEqual([sent, sent]);
}

/** `by` ends the meeting's session, and both parties hear of it. */
async function expectEnded({ viewer, host, session }: Meeting, by: Role): Promise<void> {
  const heard = [viewer, host].map(({ hub }) => nextEvent(hub, 'sessionEnded'));
  await api(by === 'viewer' ? viewer : host, 'POST', `/sessions/${session.id}/end`, {});
  const ended = { id: session.id, reason: by === 'viewer' ? 'ended_by_viewer' : 'ended_by_owner' };
  expect(await Promise.all(heard)).toEqual([ended, ended]);
}

describe('a session between parties on different instances', () => {
  it('runs from the request to its end', async () => {
    const meeting = await splitMeeting();
    await expectRelayed(meeting, 'viewer', 'ready');
    await expectRelayed(meeting, 'host', 'offer');
    await expectRelayed(meeting, 'viewer', 'answer');

    const { viewer, host, session } = meeting;
    const changed = nextEvent(viewer.hub, 'permissionsChanged');
    await api(host, 'PUT', `/sessions/${session.id}/permissions`, { permissions: 'ScreenView' });
    expect(await changed).toEqual({ id: session.id });
    expect(await api(viewer, 'GET', `/sessions/${session.id}`)).toMatchObject({
      granted: 'ScreenView',
    });

    await expectEnded(meeting, 'host');
  });
});

describe('when the instance of a party stops', () => {
  it.each(['SIGTERM', 'SIGKILL'] as const)(
    'after %s the party reconnects through nginx and the session goes on',
    async (signal) => {
      const meeting = await splitMeeting();
      const { viewer, host } = meeting;
      const firstId = viewer.hub.connectionId;
      const viewerBack = reconnected(viewer.hub);
      let hostDropped = false;
      host.hub.onreconnecting(() => {
        hostDropped = true;
      });

      await running().instances[0].stop(signal);
      const viewerId = await within(viewerBack, 'reconnecting', reconnectTimeoutMs);
      expect(viewer.hub.state).toBe(HubConnectionState.Connected);
      expect(viewerId).not.toBe(firstId);

      await expectRelayed(meeting, 'host', 'offer');
      await expectRelayed(meeting, 'viewer', 'answer');
      await expectEnded(meeting, 'viewer');
      expect(hostDropped).toBe(false);
    },
    90_000,
  );
});

describe('a request nobody answers', () => {
  it('expires once, while both instances watch the time', async () => {
    const [first, second] = running().instances;
    await Promise.all([first.start(), second.start()]);
    const [viewer, host] = await Promise.all([
      guestAt(first.url).then(connect),
      guestAt(second.url).then(connect),
    ]);
    const heard = [viewer, host].map(({ hub }) => recordEvents(hub, 'sessionEnded'));
    const endings = [viewer, host].map(({ hub }) =>
      nextEvent(hub, 'sessionEnded', expiryTimeoutMs),
    );

    const session = await requestSession(viewer, host);
    const expired = { id: session.id, reason: 'request_timeout' };
    expect(await Promise.all(endings)).toEqual([expired, expired]);
    await sleep(quietMs);
    expect(heard).toEqual([[expired], [expired]]);
    expect(await api(host, 'GET', `/sessions/${session.id}`)).toMatchObject({
      status: 'Expired',
      endReason: 'request_timeout',
    });
  }, 90_000);
});

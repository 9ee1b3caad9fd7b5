import { createHmac } from 'node:crypto';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium } from './fixtures/browser';
import { startService, type RunningService } from './fixtures/service';
import { startTurnServer, type RunningTurnServer } from './fixtures/turn';

interface IceServer {
  urls: string[];
  username?: string;
  credential?: string;
}

interface PeerConfiguration {
  iceServers: IceServer[];
  iceTransportPolicy?: 'all' | 'relay';
}

/** What one peer connection gathered until its gathering completed. */
interface Gathering {
  candidateTypes: string[];
  errorCodes: number[];
}

let turn: RunningTurnServer | undefined;
let service: RunningService | undefined;
let browser: Browser | undefined;
let page: Page | undefined;

beforeAll(async () => {
  turn = await startTurnServer();
  service = await startService({
    arguments: [
      '--turn-url',
      turn.url,
      '--turn-secret-file',
      turn.secretFile,
      '--ice-transport-policy',
      'relay',
    ],
  });
  // WebRTC skips the loopback interface unless told, and enumerates every interface only once
  // media access is granted, which the fake prompt does.
  browser = await launchChromium([
    '--allow-loopback-in-peer-connection',
    '--use-fake-ui-for-media-stream',
  ]);
  page = await browser.newPage();
  await page.goto(`${service.url}/api/v1/health`);
});

afterAll(async () => {
  await browser?.close();
  await service?.stop();
  await turn?.stop();
});

function world() {
  if (turn === undefined || service === undefined || page === undefined) {
    throw new Error('the suite did not start');
  }
  return { turn, service, page };
}

/** Signs in as a new guest and fetches the peer configuration as the application does. */
async function fetchPeerConfiguration(): Promise<{ userId: string; response: Response }> {
  const { service } = world();
  const api = `${service.url}/api/v1`;
  const guest = (await (await fetch(`${api}/auth/guest`, { method: 'POST' })).json()) as {
    accessToken: string;
  };
  const headers = { Authorization: `Bearer ${guest.accessToken}` };
  const me = (await (await fetch(`${api}/users/me`, { headers })).json()) as { id: string };
  return { userId: me.id, response: await fetch(`${api}/sessions/ice-servers`, { headers }) };
}

/** The base64 HMAC-SHA1 of a TURN user name under the shared secret, as the TURN server checks. */
function turnCredential(username: string): string {
  return createHmac('sha1', world().turn.secret).update(username).digest('base64');
}

/**
 * Opens a peer connection with `configuration` in the page, offers a data channel and collects
 * its local candidates and candidate errors until gathering completes.
 */
function gather(configuration: PeerConfiguration): Promise<Gathering> {
  return world().page.evaluate(async (configuration) => {
    const connection = new RTCPeerConnection(configuration);
    const gathering: Gathering = { candidateTypes: [], errorCodes: [] };
    connection.addEventListener('icecandidateerror', (event) => {
      gathering.errorCodes.push(event.errorCode);
    });
    const complete = new Promise<void>((resolve) => {
      connection.addEventListener('icecandidate', (event) => {
        if (event.candidate === null) resolve();
        else gathering.candidateTypes.push(event.candidate.type ?? 'unknown');
      });
    });
    connection.createDataChannel('probe');
    await connection.setLocalDescription(await connection.createOffer());
    await complete;
    connection.close();
    return gathering;
  }, configuration);
}

describe('the relay configuration', () => {
  it('hands a signed-in guest a TURN credential of its own that lapses in a day', async () => {
    const before = Math.floor(Date.now() / 1000);
    const { userId, response } = await fetchPeerConfiguration();
    const after = Math.floor(Date.now() / 1000);
    expect(response.status).toBe(200);
    expect(response.headers.get('cache-control')).toBe('no-store');

    const configuration = (await response.json()) as PeerConfiguration;
    const [server, ...others] = configuration.iceServers;
    expect(others).toEqual([]);
    expect(configuration.iceTransportPolicy).toBe('relay');
    expect(server?.urls).toEqual([world().turn.url]);
    const [expiry, name] = (server?.username ?? '').split(':');
    expect(name).toBe(userId);
    expect(Number(expiry)).toBeGreaterThanOrEqual(before + 24 * 60 * 60);
    expect(Number(expiry)).toBeLessThanOrEqual(after + 24 * 60 * 60);
    expect(server?.credential).toBe(turnCredential(server?.username ?? ''));
  });
});

describe('a browser given the relay configuration', () => {
  it('gathers a relay candidate: the TURN server accepts the credential', async () => {
    const { response } = await fetchPeerConfiguration();
    const gathering = await gather((await response.json()) as PeerConfiguration);
    // At least one candidate, and under the relay-only policy every one is a relay candidate.
    expect(new Set(gathering.candidateTypes)).toEqual(new Set(['relay']));
  });

  it('connects two peers through the relay alone and delivers a message over it', async () => {
    const { response } = await fetchPeerConfiguration();
    const configuration = (await response.json()) as PeerConfiguration;
    const link = await world().page.evaluate(async (configuration) => {
      // Each side sends its description once gathering is over, with every candidate in it.
      const gatheredDescription = async (connection: RTCPeerConnection) => {
        let candidates = 0;
        const complete = new Promise<void>((resolve) => {
          connection.addEventListener('icecandidate', (event) => {
            if (event.candidate === null) resolve();
            else candidates += 1;
          });
        });
        await connection.setLocalDescription();
        await complete;
        const description = connection.localDescription;
        // Without a candidate the peers would wait for each other for good.
        if (description === null || candidates === 0) throw new Error('no candidate was gathered');
        return description;
      };
      const offerer = new RTCPeerConnection(configuration);
      const answerer = new RTCPeerConnection(configuration);
      const received = new Promise<string>((resolve) => {
        answerer.addEventListener('datachannel', ({ channel }) => {
          channel.addEventListener('message', (event) => {
            resolve(String(event.data));
          });
        });
      });
      const channel = offerer.createDataChannel('control');
      channel.addEventListener('open', () => {
        channel.send('hello through the relay');
      });
      await answerer.setRemoteDescription(await gatheredDescription(offerer));
      await offerer.setRemoteDescription(await gatheredDescription(answerer));
      const message = await received;

      interface Stat {
        id: string;
        type: string;
        selectedCandidatePairId?: string;
        localCandidateId?: string;
        remoteCandidateId?: string;
        candidateType?: string;
      }
      const stats = new Map<string, Stat>();
      (await offerer.getStats()).forEach((report: Stat) => {
        stats.set(report.id, report);
      });
      const transport = [...stats.values()].find((stat) => stat.type === 'transport');
      const pair = stats.get(transport?.selectedCandidatePairId ?? '');
      const selectedPair = [pair?.localCandidateId, pair?.remoteCandidateId].map(
        (id) => stats.get(id ?? '')?.candidateType,
      );
      offerer.close();
      answerer.close();
      return { message, selectedPair };
    }, configuration);
    expect(link).toEqual({ message: 'hello through the relay', selectedPair: ['relay', 'relay'] });
  });

  it.each([
    {
      refused: 'a tampered credential',
      change: (server: IceServer): IceServer => ({
        ...server,
        credential: `x${server.credential ?? ''}`,
      }),
    },
    {
      refused: 'a correctly signed credential that has lapsed',
      change: (server: IceServer): IceServer => {
        const [, name] = (server.username ?? '').split(':');
        const username = `${String(Math.floor(Date.now() / 1000) - 60)}:${name ?? ''}`;
        return { ...server, username, credential: turnCredential(username) };
      },
    },
  ])('gathers no relay candidate with $refused', async ({ change }) => {
    const { response } = await fetchPeerConfiguration();
    const configuration = (await response.json()) as PeerConfiguration;
    const gathering = await gather({
      ...configuration,
      iceServers: configuration.iceServers.map(change),
    });
    expect(gathering.candidateTypes).toEqual([]);
    expect(gathering.errorCodes).toContain(401);
  });
});

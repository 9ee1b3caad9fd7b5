import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../services/apiClient';
import {
  configuration,
  deferred,
  description,
  FakeHub,
  FakePeerConnection,
  fakeService,
  sessionId,
  type SessionAnswer,
} from './fakePeerLink';
import {
  connectFailedText,
  connectionDeadlineMs,
  openPeerLink,
  statusPollMs,
  type PeerLink,
  type Role,
} from './peerLink';

interface Opened {
  readonly peer: PeerLink;
  readonly pc: FakePeerConnection;
  readonly hub: FakeHub;
  readonly service: ReturnType<typeof fakeService>;
  readonly onEnded: ReturnType<typeof vi.fn<(reason: string) => void>>;
  readonly onStatus: ReturnType<typeof vi.fn<(granted: string) => void>>;
}

async function open(
  role: Role,
  answers: SessionAnswer[] = [],
  ownerAnswerMs?: number,
): Promise<Opened> {
  const hub = new FakeHub();
  const service = fakeService(answers);
  const onEnded = vi.fn<(reason: string) => void>();
  const onStatus = vi.fn<(granted: string) => void>();
  let pc: FakePeerConnection | undefined;
  const peer = await openPeerLink(
    { hub, api: service.api, sessionId, onEnded, ownerAnswerMs },
    role,
    onStatus,
    (given) => {
      pc = new FakePeerConnection(given);
      return pc as unknown as RTCPeerConnection;
    },
  );
  if (pc === undefined) throw new Error('no peer connection was made');
  return { peer, pc, hub, service, onEnded, onStatus };
}

const candidate = (n: number): RTCIceCandidateInit => ({
  candidate: `candidate:${String(n)} 1 udp 1 127.0.0.1 ${String(5000 + n)} typ host`,
  sdpMid: '0',
  sdpMLineIndex: 0,
  usernameFragment: 'f',
});

beforeEach(() => {
  vi.useFakeTimers({
    toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'performance'],
  });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('opening', () => {
  it('makes the peer connection with the ICE servers exactly as the service gave them', async () => {
    const { pc, service, hub } = await open('host');
    expect(service.get).toHaveBeenCalledWith('/sessions/ice-servers');
    expect(pc.configuration).toBe(configuration);
    expect(hub.handlers.size).toBe(1);
  });

  it('fails with the request error and sets nothing up when the ICE servers cannot be read', async () => {
    const hub = new FakeHub();
    const refused = new Error('service unavailable');
    const api = { get: () => Promise.reject(refused) } as unknown as ApiClient;
    const create = vi.fn();
    await expect(
      openPeerLink({ hub, api, sessionId, onEnded: vi.fn() }, 'host', vi.fn(), create),
    ).rejects.toBe(refused);
    expect(create).not.toHaveBeenCalled();
    expect(hub.handlers.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('sends each local candidate with its own role, and not the end of gathering', async () => {
    const { pc, hub } = await open('viewer');
    pc.findCandidate(candidate(1));
    pc.findCandidate(null);
    expect(hub.signal.mock.calls).toEqual([
      [sessionId, 'candidate', JSON.stringify({ role: 'viewer', data: candidate(1) })],
    ]);
  });

  it('sends a message as the envelope of its role and data', async () => {
    const { peer, hub } = await open('viewer');
    await peer.send('ready', null);
    expect(hub.signal).toHaveBeenCalledWith(sessionId, 'ready', '{"role":"viewer","data":null}');
  });
});

describe('signalling', () => {
  it.each([
    ['its own role', 'host', sessionId],
    ['another session', 'viewer', 's-2'],
  ] as const)('ignores a message from %s', async (_case, sender, id) => {
    const { peer, pc, hub } = await open('host');
    const ready = vi.fn();
    peer.setHandlers({ ready });
    await hub.deliver('ready', sender, null, id);
    await hub.deliver('answer', sender, description('answer'), id);
    expect(ready).not.toHaveBeenCalled();
    expect(pc.remoteDescription).toBeNull();
  });

  it('ignores a ready before the host has a handler and answers the next one', async () => {
    const { peer, hub } = await open('host');
    await hub.deliver('ready', 'viewer', null);
    const ready = vi.fn();
    peer.setHandlers({ ready });
    peer.setHandlers({});
    await hub.deliver('ready', 'viewer', null);
    expect(ready).toHaveBeenCalledOnce();
  });

  it('on the viewer, adds candidates that came before the offer once it is set, in arrival order', async () => {
    const { peer, pc, hub } = await open('viewer');
    peer.setHandlers({
      offer: (data) => pc.setRemoteDescription(data as RTCSessionDescriptionInit),
    });
    await hub.deliver('candidate', 'host', candidate(1));
    await hub.deliver('candidate', 'host', candidate(2));
    expect(pc.added).toEqual([]);
    await hub.deliver('offer', 'host', description('offer'));
    expect(pc.remoteDescription).toEqual(description('offer'));
    await hub.deliver('candidate', 'host', candidate(3));
    expect(pc.added).toEqual([candidate(1), candidate(2), candidate(3)]);
  });

  it('on the host, adds candidates that came before the answer once it is set', async () => {
    const { pc, hub } = await open('host');
    await hub.deliver('candidate', 'viewer', candidate(1));
    await hub.deliver('answer', 'viewer', description('answer'));
    expect(pc.added).toEqual([candidate(1)]);
  });

  it('adds every queued candidate once when messages overlap while the queue is emptied', async () => {
    const { pc, hub } = await open('host');
    await hub.deliver('candidate', 'viewer', candidate(1));
    await hub.deliver('candidate', 'viewer', candidate(2));
    const slowCandidate = deferred();
    pc.candidateGate = slowCandidate.promise;
    const answering = hub.deliver('answer', 'viewer', description('answer'));
    await vi.waitFor(() => {
      expect(pc.remoteDescription).not.toBeNull();
    });
    // Arrives while the first queued candidate is still being added.
    const overlapping = hub.deliver('candidate', 'viewer', candidate(3));
    slowCandidate.resolve();
    await Promise.all([answering, overlapping]);
    expect(pc.added).toHaveLength(3);
    expect(new Set(pc.added.map((each) => each.candidate)).size).toBe(3);
    const order = pc.added.map((each) => each.candidate);
    expect(order.indexOf(candidate(1).candidate)).toBeLessThan(
      order.indexOf(candidate(2).candidate),
    );
  });

  it('queues a candidate that arrives while the answer is still being set', async () => {
    const { pc, hub } = await open('host');
    const slowDescription = deferred();
    pc.descriptionGate = slowDescription.promise;
    const answering = hub.deliver('answer', 'viewer', description('answer'));
    await hub.deliver('candidate', 'viewer', candidate(1));
    expect(pc.added).toEqual([]);
    slowDescription.resolve();
    await answering;
    expect(pc.added).toEqual([candidate(1)]);
  });

  it('drops a message it cannot use and carries on with the next one', async () => {
    const { pc, hub } = await open('host');
    await expect(
      hub.deliverRaw({ sessionId, type: 'answer', payload: 'not json' }),
    ).rejects.toThrow();
    await expect(hub.deliver('answer', 'viewer', { sdp: 'no type' })).rejects.toThrow();
    await hub.deliver('answer', 'viewer', description('answer'));
    expect(pc.remoteDescription).toEqual(description('answer'));
  });
});

describe('status poll', () => {
  it('first reads the session 5000 ms after opening and hands on what is granted', async () => {
    const { service, onStatus } = await open('host', [
      { status: 'Active', granted: 'ScreenView, Mouse' },
    ]);
    await vi.advanceTimersByTimeAsync(statusPollMs - 1);
    expect(service.get).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(service.get).toHaveBeenLastCalledWith(`/sessions/${sessionId}`);
    expect(onStatus).toHaveBeenCalledWith('ScreenView, Mouse');
  });

  it('ends only after three failed reads in a row', async () => {
    const down = new Error('offline');
    const { pc, hub, onEnded } = await open('viewer', [
      down,
      down,
      { status: 'Active', granted: '' },
      down,
      down,
      down,
    ]);
    await vi.advanceTimersByTimeAsync(statusPollMs * 5);
    expect(onEnded).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(statusPollMs);
    expect(onEnded.mock.calls).toEqual([['server_unreachable']]);
    expect(pc.close).toHaveBeenCalledOnce();
    expect(hub.handlers.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    [{ status: 'Ended', endReason: 'host_ended' }, 'host_ended'],
    [{ status: 'Ended', endReason: 'connection_failed' }, connectFailedText],
    [{ status: 'Rejected', endReason: 'rejected' }, 'rejected'],
    [{ status: 'Pending', endReason: null }, 'ended'],
    [{ status: 'Expired', endReason: '' }, 'ended'],
    [{ status: 'Ended' }, 'ended'],
  ])('ends a session read as %o with the reason "%s"', async (session, reason) => {
    const { peer, onEnded, onStatus } = await open('viewer', [session]);
    await peer.check();
    expect(onEnded.mock.calls).toEqual([[reason]]);
    expect(onStatus).not.toHaveBeenCalled();
  });
});

describe('stop', () => {
  it('closes everything and never reports an end, whatever arrives later', async () => {
    const down = new Error('offline');
    const { peer, pc, hub, onEnded, onStatus, service } = await open('host', [
      { status: 'Ended', endReason: 'viewer_ended' },
      down,
      down,
      down,
    ]);
    const ready = vi.fn();
    peer.setHandlers({ ready });
    peer.link.stop();
    peer.link.stop();
    expect(pc.close).toHaveBeenCalledOnce();
    expect(hub.handlers.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
    await peer.check();
    for (let poll = 0; poll < 3; poll += 1) await peer.check();
    pc.changeState('failed');
    expect(onEnded).not.toHaveBeenCalled();
    expect(onStatus).not.toHaveBeenCalled();
    expect(service.post).not.toHaveBeenCalled();
  });

  it('ignores a poll answer that arrives after the stop', async () => {
    const { peer, onStatus } = await open('host');
    const checking = peer.check();
    peer.link.stop();
    await checking;
    expect(onStatus).not.toHaveBeenCalled();
  });
});

describe('connection deadline and failure', () => {
  it('tells the service and ends when not connected 30000 ms after opening', async () => {
    const { pc, service, onEnded } = await open('host');
    pc.changeState('connecting');
    await vi.advanceTimersByTimeAsync(connectionDeadlineMs - 1);
    expect(onEnded).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(service.post).toHaveBeenCalledWith(
      `/sessions/${sessionId}/end?reason=connection_failed`,
    );
    expect(onEnded.mock.calls).toEqual([[connectFailedText]]);
    expect(pc.close).toHaveBeenCalledOnce();
  });

  it('leaves a link that is connected at the deadline to the failed state and the service', async () => {
    const { pc, onEnded } = await open('viewer');
    pc.changeState('connected');
    await vi.advanceTimersByTimeAsync(connectionDeadlineMs);
    pc.changeState('disconnected');
    await vi.advanceTimersByTimeAsync(connectionDeadlineMs);
    expect(onEnded).not.toHaveBeenCalled();
    pc.changeState('failed');
    expect(onEnded.mock.calls).toEqual([[connectFailedText]]);
  });

  it('ends once when the connection fails, even if the end request fails and the deadline passes', async () => {
    const { pc, service, onEnded } = await open('host');
    service.post.mockRejectedValue(new Error('offline'));
    pc.changeState('failed');
    pc.changeState('failed');
    await vi.advanceTimersByTimeAsync(connectionDeadlineMs);
    expect(service.post).toHaveBeenCalledOnce();
    expect(onEnded).toHaveBeenCalledOnce();
  });
});

describe('a link of a session that began without its owner', () => {
  const ownerAnswerMs = 120_000;

  it.each([
    ["from the host's offer", 60_000, 60_000 + connectionDeadlineMs],
    [
      'from the end of the wait when no offer comes',
      undefined,
      ownerAnswerMs + connectionDeadlineMs,
    ],
  ])('counts its time to connect %s', async (_case, offerAt, failsAt) => {
    const { pc, hub, onEnded } = await open('viewer', [], ownerAnswerMs);
    pc.changeState('connecting');
    if (offerAt !== undefined) {
      await vi.advanceTimersByTimeAsync(offerAt);
      await hub.deliver('offer', 'host', description('offer'));
    }
    await vi.advanceTimersByTimeAsync(failsAt - (offerAt ?? 0) - 1);
    expect(onEnded).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(onEnded.mock.calls).toEqual([[connectFailedText]]);
  });

  it('leaves nothing to count once stopped while it waits', async () => {
    const { peer, onEnded } = await open('viewer', [], ownerAnswerMs);
    peer.link.stop();
    expect(vi.getTimerCount()).toBe(0);
    await vi.advanceTimersByTimeAsync(ownerAnswerMs + connectionDeadlineMs);
    expect(onEnded).not.toHaveBeenCalled();
  });
});

describe('statistics', () => {
  const transport = { type: 'transport', bytesSent: 250_000, bytesReceived: 500_000 };
  const pair = (currentRoundTripTime: number, nominated = true) => ({
    type: 'candidate-pair',
    nominated,
    currentRoundTripTime,
  });

  it.each([
    ['host', 1000],
    ['viewer', 2000],
  ] as const)(
    'counts what the %s moves, since opening for the first sample',
    async (role, kbps) => {
      const { peer, pc } = await open(role);
      pc.statsEntries = [transport, pair(0.0124)];
      await vi.advanceTimersByTimeAsync(2000);
      expect(await peer.link.stats()).toEqual({ kbps, rttMs: 12 });
    },
  );

  it('takes the last qualifying entries and gives null without a nominated pair', async () => {
    const { peer, pc } = await open('host');
    pc.statsEntries = [pair(0.5), pair(0.0206), pair(0.9, false)];
    expect((await peer.link.stats()).rttMs).toBe(21);
    pc.statsEntries = [pair(0.9, false), { type: 'candidate-pair', nominated: true }];
    expect((await peer.link.stats()).rttMs).toBeNull();
  });

  it('measures from the previous sample and never gives a negative figure', async () => {
    const { peer, pc } = await open('host');
    pc.statsEntries = [{ type: 'transport', bytesSent: 1_000_000 }];
    await vi.advanceTimersByTimeAsync(4000);
    await peer.link.stats();
    pc.statsEntries = [{ type: 'transport', bytesSent: 1_500_000 }];
    await vi.advanceTimersByTimeAsync(2000);
    expect((await peer.link.stats()).kbps).toBe(2000);
    pc.statsEntries = [{ type: 'transport', bytesSent: 10 }];
    await vi.advanceTimersByTimeAsync(2000);
    expect((await peer.link.stats()).kbps).toBe(0);
  });
});

import { execFile } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { createSocket, type Socket } from 'node:dgram';
import { once } from 'node:events';
import { promisify } from 'node:util';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startBenchTool } from './fixtures/benchTool';
import {
  inPrivateNetworkNamespace,
  perPass,
  startShapedPath,
  type ForwarderCounts,
  type Link,
  type ShapedPath,
} from './fixtures/shapedPath';

/** A UDP socket on 127.0.0.1 and every datagram it has received, with the port it came from. */
interface Endpoint {
  readonly socket: Socket;
  readonly port: number;
  readonly received: { data: Buffer; port: number }[];
  send(data: Buffer, port: number): Promise<void>;
  /** Resolves once `count` datagrams have come in all. */
  receivedCount(count: number): Promise<void>;
}

async function openEndpoint(): Promise<Endpoint> {
  const socket = createSocket('udp4');
  socket.bind(0, '127.0.0.1');
  await once(socket, 'listening');
  // Room for a burst of the largest datagrams, as far as the system allows.
  socket.setRecvBufferSize(4 << 20);
  const received: Endpoint['received'] = [];
  socket.on('message', (data, from) => received.push({ data, port: from.port }));
  return {
    socket,
    port: socket.address().port,
    received,
    send: (data, port) =>
      new Promise((resolve, reject) => {
        socket.send(data, port, '127.0.0.1', (error) => {
          if (error) reject(error);
          else resolve();
        });
      }),
    receivedCount: async (count) => {
      while (received.length < count) await once(socket, 'message');
    },
  };
}

/** Waits, however long it takes, until `condition` holds. */
async function until(condition: () => Promise<boolean> | boolean): Promise<void> {
  while (!(await condition())) await new Promise((resolve) => setTimeout(resolve, 10));
}

const datagrams = (count: number, size = 100) =>
  Array.from({ length: count }, (_, index) =>
    Buffer.concat([Buffer.from(`${String(index)}:`), randomBytes(size)]),
  );

async function sendAll(from: Endpoint, data: readonly Buffer[], port: number) {
  for (const datagram of data) await from.send(datagram, port);
}

const payloads = (endpoint: Endpoint) => endpoint.received.map(({ data }) => data);

/** An echo server on 127.0.0.1, the stand-in for the TURN server. */
let target: Endpoint | undefined;

beforeAll(async () => {
  target = await openEndpoint();
  target.socket.on('message', (data, from) => {
    target?.socket.send(data, from.port, '127.0.0.1');
  });
});

afterAll(() => {
  target?.socket.close();
});

function echo(): Endpoint {
  if (target === undefined) throw new Error('the echo server did not start');
  return target;
}

describe('the UDP forwarder', () => {
  let path: ShapedPath | undefined;
  const clients: Endpoint[] = [];

  beforeEach(async () => {
    path = await startShapedPath(echo().port);
  });

  afterEach(async () => {
    for (const client of clients.splice(0)) client.socket.close();
    await path?.stop();
    echo().received.length = 0;
  });

  function world() {
    if (path === undefined) throw new Error('the forwarder did not start');
    return { path, target: echo() };
  }

  async function client(): Promise<Endpoint> {
    const opened = await openEndpoint();
    clients.push(opened);
    return opened;
  }

  /** Waits until the forwarder has done with `total` datagrams (sent or dropped) in all. */
  async function settled(total: number): Promise<ForwarderCounts> {
    let counts: ForwarderCounts = { sent: 0, dropped: 0, held: 0 };
    await until(async () => {
      counts = await world().path.forwarderCounts();
      return counts.held === 0 && counts.sent + counts.dropped >= total;
    });
    return counts;
  }

  it('relays datagrams both ways unchanged and in order', async () => {
    const { path, target } = world();
    const peer = await client();
    const sent = [0, 1, 100, 1200, 1472, 9000, 65_507].map((size) => randomBytes(size));
    sent.push(...datagrams(50));
    await sendAll(peer, sent, path.port);
    await peer.receivedCount(sent.length);
    expect(payloads(target)).toEqual(sent);
    expect(payloads(peer)).toEqual(sent);
    // Everything comes back from the port the peer sent to, as from a TURN server.
    expect(new Set(peer.received.map(({ port }) => port))).toEqual(new Set([path.port]));
  });

  it('reaches the target from a port of its own for each client', async () => {
    const { path, target } = world();
    const [first, second] = [await client(), await client()];
    await first.send(Buffer.from('first'), path.port);
    await second.send(Buffer.from('second'), path.port);
    await Promise.all([first.receivedCount(1), second.receivedCount(1)]);
    expect(payloads(first)).toEqual([Buffer.from('first')]);
    expect(payloads(second)).toEqual([Buffer.from('second')]);
    const ports = target.received.map(({ port }) => port);
    expect(new Set(ports).size).toBe(2);
    expect(ports).not.toContain(path.port);
  });

  it.each([
    { loss: 1, shown: '1', passes: 'nothing', toTarget: 0, toClient: 0, dropped: 40 },
    { loss: 0, shown: '0', passes: 'everything', toTarget: 20, toClient: 40, dropped: 0 },
  ])(
    'lets $passes through either way with the loss set to $shown at run time',
    async ({ loss, toTarget, toClient, dropped }) => {
      const { path, target } = world();
      const peer = await client();
      // One round trip unimpaired, so the target knows the peer's upstream port.
      await peer.send(Buffer.from('hello'), path.port);
      await peer.receivedCount(1);
      const upstream = target.received[0]?.port ?? 0;
      target.received.length = 0;
      peer.received.length = 0;

      await path.impair({ delayMs: 0, loss });
      const fromPeer = datagrams(20);
      const fromTarget = datagrams(20);
      await sendAll(peer, fromPeer, path.port);
      await sendAll(target, fromTarget, upstream);
      // The peer's 20 and, when they pass, their echoes, and the target's own 20.
      const counts = await settled(2 + (loss === 1 ? 40 : 60));
      await peer.receivedCount(toClient);

      expect(counts.dropped).toBe(dropped);
      expect(payloads(target)).toEqual(fromPeer.slice(0, toTarget));
      const expected = loss === 1 ? [] : [...fromPeer, ...fromTarget];
      const ordered = (data: Buffer[]) => data.sort((a, b) => a.compare(b));
      expect(ordered(payloads(peer))).toEqual(ordered(expected));
    },
  );

  it('holds a datagram for its delay and lets it go once the delay is lowered', async () => {
    const { path, target } = world();
    const peer = await client();
    await path.impair({ delayMs: 60_000, loss: 0 });
    await peer.send(Buffer.from('held'), path.port);
    await until(async () => (await path.forwarderCounts()).held === 1);
    expect(target.received).toEqual([]);

    await path.impair({ delayMs: 0, loss: 0 });
    await peer.receivedCount(1);
    expect(payloads(peer)).toEqual([Buffer.from('held')]);
    expect(await path.forwarderCounts()).toEqual({ sent: 2, dropped: 0, held: 0 });
  });
});

describe('the UDP forwarder given a bad command', () => {
  it.each([
    ...[
      'delay -5',
      'delay 60001',
      'delay ten',
      'delay 10 ms',
      'delay',
      'loss 1.5',
      'loss -0.1',
      'loss nan',
      'loss inf',
      'loss',
      'counts now',
      'jitter 5',
      '',
      '\u0000\u00ff\u001b[2J',
    ].map((command) => ({ command, shown: command })),
    { command: 'x'.repeat(10_000), shown: 'a line of 10,000 characters' },
  ])('answers $shown with an error and keeps relaying', async ({ command }) => {
    const tool = await startBenchTool(null, 'udp_forwarder', [String(echo().port)]);
    const peer = await openEndpoint();
    try {
      expect(await tool.ask(command)).toMatch(/^error: /);
      expect(await tool.ask('delay 0')).toBe('ok');
      const port = Number(/:(\d+)$/.exec(tool.preamble.at(-1) ?? '')?.[1]);
      await peer.send(Buffer.from('still there'), port);
      await peer.receivedCount(1);
      expect(payloads(peer)).toEqual([Buffer.from('still there')]);
      expect(tool.lines.filter((line) => line.startsWith('error: '))).toHaveLength(1);
    } finally {
      peer.socket.close();
      await tool.stop();
      echo().received.length = 0;
    }
  });
});

describe('the share of a link each pass of the forwarder takes', () => {
  it.each<Link>([
    { name: '20 Mbit/s', rateKbps: 20_000, rttMs: 40, loss: 0.005 },
    { name: '5 Mbit/s', rateKbps: 5_000, rttMs: 100, loss: 0.01 },
    { name: 'lossless', rateKbps: 1_000, rttMs: 30, loss: 0 },
  ])('adds up to $name over the four passes of a round trip', (link) => {
    const pass = perPass(link);
    expect(4 * pass.delayMs).toBeCloseTo(link.rttMs, 9);
    // A packet from one peer to the other passes twice and survives both.
    expect((1 - pass.loss) ** 2).toBeCloseTo(1 - link.loss, 12);
  });
});

const isPrivate = await inPrivateNetworkNamespace();
const run = promisify(execFile);
const tcEnvironment = { ...process.env, PATH: `${process.env.PATH ?? ''}:/usr/sbin:/sbin` };

/** What tc lists for loopback: its qdiscs, classes and filters. */
async function loopbackShaping(): Promise<string> {
  const listings = await Promise.all(
    ['qdisc', 'class', 'filter'].map(async (kind) => {
      const { stdout } = await run('tc', [kind, 'show', 'dev', 'lo'], { env: tcEnvironment });
      return stdout;
    }),
  );
  return listings.join('');
}

const link: Link = { name: '20 Mbit/s, 8 ms', rateKbps: 20_000, rttMs: 8, loss: 0 };

describe.runIf(isPrivate)('a shaped path in a private network namespace', () => {
  let path: ShapedPath | undefined;
  let peer: Endpoint | undefined;
  let before = '';

  beforeEach(async () => {
    before = await loopbackShaping();
    path = await startShapedPath(echo().port);
    peer = await openEndpoint();
  });

  afterEach(async () => {
    peer?.socket.close();
    await path?.stop();
    echo().received.length = 0;
  });

  function world() {
    if (path === undefined || peer === undefined) throw new Error('the path did not start');
    return { path, peer };
  }

  it('limits the forwarder’s datagrams to the peers and no other loopback traffic', async () => {
    const { path, peer } = world();
    await path.shape(link);
    const through = datagrams(30);
    await sendAll(peer, through, path.port);
    await peer.receivedCount(30);
    const shaped = await path.limiterCounts();
    // Only what left the forwarder's port toward the peer: the 30 echoes, each with its UDP,
    // IP and Ethernet headers.
    expect(shaped).toMatchObject({ packets: 30, drops: 0 });
    expect(shaped.bytes).toBe(through.reduce((sum, { length }) => sum + length + 42, 0));

    // The same exchange straight with the echo server passes unshaped.
    await sendAll(peer, datagrams(30), echo().port);
    await peer.receivedCount(60);
    const after = await path.limiterCounts();
    expect(after).toMatchObject({ packets: 30, bytes: shaped.bytes, drops: 0 });
    expect(after.unshapedPackets - shaped.unshapedPackets).toBeGreaterThanOrEqual(60);
  });

  it.each(['unshaped', 'stop'] as const)(
    'leaves loopback’s queues as they were after %s()',
    async (ending) => {
      const { path } = world();
      await path.shape(link);
      expect(await loopbackShaping()).not.toBe(before);
      await path[ending]();
      expect(await loopbackShaping()).toBe(before);
    },
  );

  it('shapes anew when shaped again, and refuses a link it cannot be', async () => {
    const { path } = world();
    await path.shape(link);
    await path.shape({ ...link, name: '5 Mbit/s', rateKbps: 5_000 });
    await expect(path.shape({ ...link, rateKbps: 0 })).rejects.toThrow(/not a link/);
    await path.stop();
    expect(await loopbackShaping()).toBe(before);
  });
});

describe.runIf(!isPrivate)('a shaped path on the machine’s own network', () => {
  it('refuses to shape loopback', async () => {
    const path = await startShapedPath(echo().port);
    try {
      await expect(path.shape(link)).rejects.toThrow(/private network namespace/);
    } finally {
      await path.stop();
    }
  });
});

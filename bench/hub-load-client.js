// The load client of bench/hub-load. The main thread holds many authenticated connections to the
// session hub, keeping each alive as the official client does; a worker thread then measures how
// fast `Signal` is relayed between the two parties of a few sessions while those connections stay
// open. The worker has its own heap, so the pauses of the large one holding the connections do
// not count as relay time. Both speak the JSON hub protocol directly over `ws`, since the
// official client's per-connection cost would make the client, not the service, the limit.
//   node bench/hub-load-client.js URL SERVICE_PID CONNECTIONS HOLD_SECONDS RELAYS_PER_SECOND
//     RELAY_SECONDS
import { once } from 'node:events';
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import process from 'node:process';
import { clearTimeout, setTimeout } from 'node:timers';
import { setTimeout as sleep } from 'node:timers/promises';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import WebSocket from 'ws';

const recordSeparator = '\x1e';
// As the official client: a ping whenever nothing was sent for 15 s.
const keepAliveMs = 15_000;
// What the official client tolerates without a message from the service.
const serverTimeoutMs = 30_000;
const connectionsPerGuest = 40;
const openingsInFlight = 100;
const sessionCount = 20;

const settings = isMainThread ? readArguments(process.argv.slice(2)) : workerData;

function readArguments([url, servicePid, ...numbers]) {
  const [connections, holdSeconds, relaysPerSecond, relaySeconds] = numbers.map(Number);
  return { url, servicePid, connections, holdSeconds, relaysPerSecond, relaySeconds };
}

async function api(path, token, body) {
  const response = await fetch(`${settings.url}/api/v1${path}`, {
    method: 'POST',
    headers: {
      ...(token === undefined ? {} : { Authorization: `Bearer ${token}` }),
      ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
    },
    body: body === undefined ? null : JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`POST ${path} answered ${response.status}: ${text}`);
  return JSON.parse(text);
}

async function guestToken() {
  return (await api('/auth/guest')).accessToken;
}

/** Runs `task` for every index below `count`, at most `inFlight` at a time. */
async function forEachLimited(count, inFlight, task) {
  let next = 0;
  const worker = async () => {
    while (next < count) await task(next++);
  };
  await Promise.all(Array.from({ length: Math.min(count, inFlight) }, worker));
}

/** One hub connection: negotiation, WebSocket, handshake, pings, invocations and events. */
class HubClient {
  lastReceived = 0;
  longestSilence = 0;
  // Set once the connection ends other than by close().
  dropped = false;
  closing = false;
  failedInvocations = 0;
  nextInvocationId = 0;
  onSignal = () => undefined;

  constructor(token) {
    this.token = token;
  }

  async open() {
    const negotiated = await fetch(`${settings.url}/hubs/session/negotiate?negotiateVersion=1`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${this.token}` },
    });
    if (!negotiated.ok) throw new Error(`negotiate answered ${negotiated.status}`);
    const { connectionToken } = await negotiated.json();
    const address = `${settings.url.replace(/^http/, 'ws')}/hubs/session?id=${connectionToken}`;
    this.socket = new WebSocket(address, {
      headers: { Authorization: `Bearer ${this.token}` },
      perMessageDeflate: false,
    });
    this.socket.on('close', () => {
      this.dropped ||= !this.closing;
      clearTimeout(this.pingTimer);
    });
    await new Promise((resolve, reject) => {
      this.socket.on('error', reject);
      this.socket.once('open', () => {
        this.send({ protocol: 'json', version: 1 });
      });
      this.socket.once('message', (data) => {
        const [handshake, ...rest] = String(data).split(recordSeparator);
        const answer = JSON.parse(handshake);
        if (answer.error !== undefined) reject(new Error(answer.error));
        this.read(rest.join(recordSeparator));
        this.socket.on('message', (more) => {
          this.read(String(more));
        });
        resolve();
      });
    });
  }

  send(record) {
    this.socket.send(JSON.stringify(record) + recordSeparator);
    // Each connection's own timer, re-armed by every send, spreads the pings as the official
    // client's do.
    if (this.pingTimer === undefined) {
      this.pingTimer = setTimeout(() => {
        this.send({ type: 6 });
      }, keepAliveMs);
    } else {
      this.pingTimer.refresh();
    }
  }

  read(text) {
    const now = performance.now();
    if (this.lastReceived > 0) {
      this.longestSilence = Math.max(this.longestSilence, now - this.lastReceived);
    }
    this.lastReceived = now;
    for (const record of text.split(recordSeparator)) {
      if (record === '') continue;
      const message = JSON.parse(record);
      if (message.type === 1 && message.target === 'signal') this.onSignal(message.arguments[0]);
      if (message.type === 3 && message.error !== undefined) this.failedInvocations += 1;
      if (message.type === 7) this.dropped = true;
    }
  }

  invoke(target, ...args) {
    const invocationId = String(this.nextInvocationId++);
    this.send({ type: 1, invocationId, target, arguments: args });
  }

  /** Whether the connection is open and would not have timed out in the official client. */
  isAlive(now) {
    return (
      this.socket.readyState === WebSocket.OPEN &&
      !this.dropped &&
      now - this.lastReceived < serverTimeoutMs
    );
  }

  close() {
    this.closing = true;
    this.socket.close(1000);
  }
}

/** Opens `count` connections for guests that hold `connectionsPerGuest` each. */
async function openConnections(count) {
  const tokens = [];
  await forEachLimited(Math.ceil(count / connectionsPerGuest), 8, async () => {
    tokens.push(await guestToken());
  });
  const clients = Array.from(
    { length: count },
    (_, index) => new HubClient(tokens[index % tokens.length]),
  );
  await forEachLimited(count, openingsInFlight, (index) => clients[index].open());
  return clients;
}

/** Active sessions, each with a connected host and viewer. */
async function openSessions(count) {
  return Promise.all(
    Array.from({ length: count }, async () => {
      const [hostToken, viewerToken] = await Promise.all([guestToken(), guestToken()]);
      const device = await api('/devices', hostToken, { name: 'host', platform: 'windows' });
      const session = await api('/sessions', viewerToken, {
        devicePublicId: device.publicId,
        permissions: 'ScreenView',
      });
      await api(`/sessions/${session.id}/approve`, hostToken, { permissions: 'ScreenView' });
      const host = new HubClient(hostToken);
      const viewer = new HubClient(viewerToken);
      await Promise.all([host.open(), viewer.open()]);
      return { id: session.id, parties: [host, viewer] };
    }),
  );
}

/**
 * Sends `Signal` at `rate` a second for `seconds`, spread over new sessions and alternating
 * between their parties. Returns the sorted latencies from each invocation to the other party's
 * `signal` event in milliseconds, the relays never received and the invocations refused.
 */
async function measureRelays(rate, seconds) {
  const sessions = await openSessions(sessionCount);
  const total = rate * seconds;
  const pending = new Map();
  const latencies = [];
  for (const { parties } of sessions) {
    for (const party of parties) {
      party.onSignal = ({ payload }) => {
        const sent = pending.get(payload);
        if (sent?.receiver !== party) return;
        latencies.push(performance.now() - sent.at);
        pending.delete(payload);
      };
    }
  }
  const start = performance.now();
  let sent = 0;
  while (sent < total) {
    const due = Math.min(total, Math.floor(((performance.now() - start) * rate) / 1000));
    for (; sent < due; sent++) {
      const { id, parties } = sessions[sent % sessions.length];
      const from = Math.floor(sent / sessions.length) % 2;
      const payload = JSON.stringify({
        n: sent,
        candidate: 'candidate:1 1 udp 2122260223 192.168.1.20 54321 typ host generation 0',
        sdpMid: '0',
        sdpMLineIndex: 0,
      });
      pending.set(payload, { at: performance.now(), receiver: parties[1 - from] });
      parties[from].invoke('Signal', id, 'candidate', payload);
    }
    await sleep(1);
  }
  const elapsed = (performance.now() - start) / 1000;
  for (let waited = 0; pending.size > 0 && waited < 5_000; waited += 10) await sleep(10);
  const parties = sessions.flatMap((session) => session.parties);
  const refused = parties.reduce((sum, party) => sum + party.failedInvocations, 0);
  for (const party of parties) party.close();
  return { latencies: latencies.sort((a, b) => a - b), lost: pending.size, refused, elapsed };
}

/** Runs `measureRelays` in a worker thread of this same file. */
async function measureRelaysInWorker() {
  const worker = new Worker(import.meta.filename, { workerData: settings });
  const [result] = await Promise.race([
    once(worker, 'message'),
    once(worker, 'exit').then(([code]) => {
      throw new Error(`the relay worker ended with status ${code}`);
    }),
  ]);
  return result;
}

/** The service's resident memory, as "123.4 MiB". */
function residentMemory() {
  const status = readFileSync(`/proc/${settings.servicePid}/status`, 'utf8');
  const kib = Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1]);
  return `${(kib / 1024).toFixed(1)} MiB`;
}

/** The value below which `share` of the sorted `values` lie. */
function percentile(sorted, share) {
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
}

async function holdAndMeasure() {
  const rows = [['resident memory after start', residentMemory()]];

  const openingStart = performance.now();
  const clients = await openConnections(settings.connections);
  const openingSeconds = (performance.now() - openingStart) / 1000;
  rows.push(
    ['connections opened', `${clients.length} in ${openingSeconds.toFixed(1)} s`],
    ['resident memory, all open', residentMemory()],
  );

  await sleep(settings.holdSeconds * 1000);
  const afterHold = performance.now();
  const stayedOpen = clients.filter((client) => client.isAlive(afterHold)).length;
  const longestSilence = Math.max(...clients.map((client) => client.longestSilence));
  rows.push(
    ['open for the whole hold', `${stayedOpen} of ${clients.length} (${settings.holdSeconds} s)`],
    ['longest silence of the service', `${(longestSilence / 1000).toFixed(1)} s`],
    ['resident memory, end of hold', residentMemory()],
  );

  // The held connections stay open and keep pinging while the relays are measured.
  const relays = await measureRelaysInWorker();
  const sent = settings.relaysPerSecond * settings.relaySeconds;
  const milliseconds = (value) => `${value.toFixed(2)} ms`;
  rows.push(
    [
      'relays',
      `${sent} at ${(sent / relays.elapsed).toFixed(0)}/s over ${sessionCount} sessions, ` +
        `${relays.lost} lost, ${relays.refused} refused`,
    ],
    ['relay latency p50', milliseconds(percentile(relays.latencies, 0.5))],
    ['relay latency p99', milliseconds(percentile(relays.latencies, 0.99))],
    ['relay latency max', milliseconds(relays.latencies.at(-1))],
    ['resident memory at the end', residentMemory()],
  );

  for (const client of clients) client.close();
  for (const [name, value] of rows) process.stdout.write(`${name.padEnd(34)} ${value}\n`);
}

if (isMainThread) {
  await holdAndMeasure();
} else {
  parentPort.postMessage(await measureRelays(settings.relaysPerSecond, settings.relaySeconds));
}

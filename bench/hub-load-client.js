// The load client of bench/hub-load and bench/cluster-figures. Child processes hold many
// authenticated connections to the session hub, keeping each alive as the official client does;
// this process then measures how fast `Signal` is relayed between the two parties of a few
// sessions while those connections stay open. The holders have heaps of their own, so their
// pauses do not count as relay time, and open files of their own, so each may hold up to the
// limit. All speak the JSON hub protocol directly over `ws`, since the official client's
// per-connection cost would make the client, not the service, the limit.
//
// URLS and SERVICE_PIDS list the instances of one service, comma-separated: the connections are
// spread evenly over them, one holder for each, and each session's host is connected to the
// first instance and its viewer to the last, so with two every relay crosses from one to the other.
//   node bench/hub-load-client.js URLS SERVICE_PIDS CONNECTIONS HOLD_SECONDS RELAYS_PER_SECOND
//     RELAY_SECONDS
import { fork } from 'node:child_process';
import { once } from 'node:events';
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import process from 'node:process';
import { clearTimeout, setTimeout } from 'node:timers';
import { setTimeout as sleep } from 'node:timers/promises';
import WebSocket from 'ws';

const recordSeparator = '\x1e';
// As the official client: a ping whenever nothing was sent for 15 s.
const keepAliveMs = 15_000;
// What the official client tolerates without a message from the service.
const serverTimeoutMs = 30_000;
const connectionsPerGuest = 40;
const openingsInFlight = 100;
const sessionCount = 20;

// A holder is this same file, started with this word before its instance's URL and its count.
const holderRole = '--hold';

function readArguments([urls, servicePids, ...numbers]) {
  const [connections, holdSeconds, relaysPerSecond, relaySeconds] = numbers.map(Number);
  return {
    urls: urls.split(','),
    servicePids: servicePids.split(','),
    connections,
    holdSeconds,
    relaysPerSecond,
    relaySeconds,
  };
}

async function api(url, path, token, body) {
  const response = await fetch(`${url}/api/v1${path}`, {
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

async function guestToken(url) {
  return (await api(url, '/auth/guest')).accessToken;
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

  constructor(url, token) {
    this.url = url;
    this.token = token;
  }

  async open() {
    const negotiated = await fetch(`${this.url}/hubs/session/negotiate?negotiateVersion=1`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${this.token}` },
    });
    if (!negotiated.ok) throw new Error(`negotiate answered ${negotiated.status}`);
    const { connectionToken } = await negotiated.json();
    const address = `${this.url.replace(/^http/, 'ws')}/hubs/session?id=${connectionToken}`;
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

/** Opens `count` connections to `url` for guests that hold `connectionsPerGuest` each. */
async function openConnections(url, count) {
  const tokens = [];
  await forEachLimited(Math.ceil(count / connectionsPerGuest), 8, async () => {
    tokens.push(await guestToken(url));
  });
  const clients = Array.from(
    { length: count },
    (_, index) => new HubClient(url, tokens[index % tokens.length]),
  );
  await forEachLimited(count, openingsInFlight, (index) => clients[index].open());
  return clients;
}

/** Active sessions, each with a host connected to `hostUrl` and a viewer to `viewerUrl`. */
async function openSessions(count, hostUrl, viewerUrl) {
  return Promise.all(
    Array.from({ length: count }, async () => {
      const [hostToken, viewerToken] = await Promise.all([
        guestToken(hostUrl),
        guestToken(viewerUrl),
      ]);
      const device = await api(hostUrl, '/devices', hostToken, {
        name: 'host',
        platform: 'windows',
      });
      const session = await api(viewerUrl, '/sessions', viewerToken, {
        devicePublicId: device.publicId,
        permissions: 'ScreenView',
      });
      await api(hostUrl, `/sessions/${session.id}/approve`, hostToken, {
        permissions: 'ScreenView',
      });
      const host = new HubClient(hostUrl, hostToken);
      const viewer = new HubClient(viewerUrl, viewerToken);
      await Promise.all([host.open(), viewer.open()]);
      return { id: session.id, parties: [host, viewer] };
    }),
  );
}

/**
 * Sends `Signal` at `rate` a second for `seconds`, spread over new sessions (hosts connected to
 * `hostUrl`, viewers to `viewerUrl`) and alternating between their parties. Returns the sorted latencies from each invocation to the other party's
 * `signal` event in milliseconds, the relays never received and the invocations refused.
 */
async function measureRelays(rate, seconds, hostUrl, viewerUrl) {
  const sessions = await openSessions(sessionCount, hostUrl, viewerUrl);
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

/** Holds `count` connections to `url` in this process, answering its parent's messages. */
async function hold(url, count) {
  // A holder whose parent ended has no one to report to.
  process.on('disconnect', () => process.exit(1));
  const clients = await openConnections(url, count);
  process.on('message', (message) => {
    if (message === 'report') {
      const now = performance.now();
      process.send({
        stayedOpen: clients.filter((client) => client.isAlive(now)).length,
        longestSilence: Math.max(...clients.map((client) => client.longestSilence)),
      });
    } else if (message === 'close') {
      for (const client of clients) client.close();
      // The process ends once the closing handshakes are done.
      process.channel.unref();
    }
  });
  process.send({ opened: clients.length });
}

/** A holder of `count` connections to `url`: a child process running this same file. */
function startHolder(url, count) {
  const holder = fork(import.meta.filename, [holderRole, url, String(count)]);
  const ended = once(holder, 'exit').then(([code]) => {
    throw new Error(`the holder of ${url} ended with status ${code}`);
  });
  return {
    /** Sends `message`, if any, and resolves with the holder's next one. */
    async ask(message) {
      if (message !== undefined) holder.send(message);
      const [answer] = await Promise.race([once(holder, 'message'), ended]);
      return answer;
    },
    async close() {
      holder.send('close');
      await once(holder, 'exit');
    },
  };
}

/** The resident memory of each instance, as "123.4 MiB, 120.1 MiB". */
function residentMemoryOf(pids) {
  return pids
    .map((pid) => {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const kib = Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1]);
      return `${(kib / 1024).toFixed(1)} MiB`;
    })
    .join(', ');
}

/** The value below which `share` of the sorted `values` lie. */
function percentile(sorted, share) {
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
}

async function holdAndMeasure(settings) {
  const { urls, servicePids, connections } = settings;
  const residentMemory = () => residentMemoryOf(servicePids);
  const rows = [['resident memory after start', residentMemory()]];

  const openingStart = performance.now();
  // Where the instances do not divide the connections evenly, the first take one more.
  const holders = urls.map((url, index) =>
    startHolder(
      url,
      Math.floor(connections / urls.length) + (index < connections % urls.length ? 1 : 0),
    ),
  );
  const openings = await Promise.all(holders.map((holder) => holder.ask()));
  const openingSeconds = (performance.now() - openingStart) / 1000;
  const opened = openings.reduce((sum, { opened }) => sum + opened, 0);
  rows.push(
    ['connections opened', `${opened} in ${openingSeconds.toFixed(1)} s`],
    ['resident memory, all open', residentMemory()],
  );

  await sleep(settings.holdSeconds * 1000);
  const reports = await Promise.all(holders.map((holder) => holder.ask('report')));
  const stayedOpen = reports.reduce((sum, report) => sum + report.stayedOpen, 0);
  const longestSilence = Math.max(...reports.map((report) => report.longestSilence));
  rows.push(
    ['open for the whole hold', `${stayedOpen} of ${opened} (${settings.holdSeconds} s)`],
    ['longest silence of the service', `${(longestSilence / 1000).toFixed(1)} s`],
    ['resident memory, end of hold', residentMemory()],
  );

  // The held connections stay open and keep pinging while the relays are measured.
  const relays = await measureRelays(
    settings.relaysPerSecond,
    settings.relaySeconds,
    urls[0],
    urls.at(-1),
  );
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

  await Promise.all(holders.map((holder) => holder.close()));
  for (const [name, value] of rows) process.stdout.write(`${name.padEnd(34)} ${value}\n`);
}

const commandLine = process.argv.slice(2);
if (commandLine[0] === holderRole) {
  await hold(commandLine[1], Number(commandLine[2]));
} else {
  await holdAndMeasure(readArguments(commandLine));
}

// The probe client of bench/service-probe: it does to the service what an attacker on the network
// could, and prints what each probe costs the service beside the figure it should stay within.
// CPU time is read from the scheduler's own count of every thread of the service, memory as its
// resident set.
//   node bench/service-probe-client.js URL SERVICE_PID
import { readFileSync, readdirSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { performance } from 'node:perf_hooks';
import process from 'node:process';
import { setTimeout as sleep } from 'node:timers/promises';

const [url, servicePid] = process.argv.slice(2);
const service = new URL(url);
const guessingLoops = 4;
const healthSamples = 2000;
// Bounds a run of samples on a service that answers slowly.
const longestSampling = 10_000;
const stalledUploads = 20;
const declaredUpload = 8 * 1024 * 1024;
const nestingLevels = 1_300_000;

/** One request over `agent`; resolves with the status and the body as text. */
function request(agent, path, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const outgoing = http.request(
      { host: service.hostname, port: service.port, path, method, headers, agent },
      (response) => {
        const parts = [];
        response.on('data', (part) => parts.push(part));
        response.on('end', () =>
          resolve({ status: response.statusCode, text: Buffer.concat(parts).toString() }),
        );
      },
    );
    outgoing.on('error', reject);
    outgoing.end(body);
  });
}

function keptAlive() {
  return new http.Agent({ keepAlive: true, maxSockets: 1 });
}

function residentMiB() {
  const status = readFileSync(`/proc/${servicePid}/status`, 'utf8');
  return Number(/^VmRSS:\s+(\d+)/m.exec(status)[1]) / 1024;
}

/** The CPU time every thread of the service has used, in milliseconds. */
function cpuMilliseconds() {
  let nanoseconds = 0;
  for (const thread of readdirSync(`/proc/${servicePid}/task`)) {
    try {
      nanoseconds += Number(
        readFileSync(`/proc/${servicePid}/task/${thread}/schedstat`, 'utf8').split(' ')[0],
      );
    } catch {
      // The thread ended meanwhile.
    }
  }
  return nanoseconds / 1e6;
}

function percentile(sorted, fraction) {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
}

/** Times health requests one after another over one connection. */
async function healthLatencies() {
  const agent = keptAlive();
  const latencies = [];
  const end = performance.now() + longestSampling;
  while (latencies.length < healthSamples && performance.now() < end) {
    const start = performance.now();
    const { status } = await request(agent, '/api/v1/health');
    if (status !== 200) throw new Error(`health answered ${status}`);
    latencies.push(performance.now() - start);
  }
  agent.destroy();
  return latencies.sort((left, right) => left - right);
}

function latencyText(sorted) {
  const median = percentile(sorted, 0.5).toFixed(2);
  return `median ${median} ms, p99 ${percentile(sorted, 0.99).toFixed(2)} ms (${sorted.length} requests)`;
}

/** Guesses passwords of addresses nobody registered, as fast as the answers come. */
function guessPasswords(stop) {
  const answers = new Map();
  const loops = Array.from({ length: guessingLoops }, async (_, loop) => {
    const agent = keptAlive();
    for (let guess = 0; !stop.done; ++guess) {
      const { status } = await request(agent, '/api/v1/auth/login', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ email: `guess-${loop}-${guess}@example.com`, password: `${guess}` }),
      });
      answers.set(status, (answers.get(status) ?? 0) + 1);
    }
    agent.destroy();
  });
  return { answers, finished: Promise.all(loops) };
}

/** Sends the header of an upload and all of its body but the last byte. */
function stallUpload() {
  return new Promise((resolve) => {
    const socket = net.connect(Number(service.port), service.hostname);
    socket.on('error', () => resolve(socket));
    socket.on('connect', () => {
      socket.write(
        `POST /api/v1/support/tickets HTTP/1.1\r\nHost: ${service.host}\r\n` +
          `Content-Type: application/json\r\nContent-Length: ${declaredUpload}\r\n\r\n`,
      );
      // Resolved once the service has taken the bytes, or has stopped taking them.
      socket.write(Buffer.alloc(declaredUpload - 1, ' '), () => resolve(socket));
      setTimeout(() => resolve(socket), 5000).unref();
    });
  });
}

async function probeStalledUploads() {
  const before = residentMiB();
  const sockets = await Promise.all(Array.from({ length: stalledUploads }, stallUpload));
  await sleep(1000);
  const during = residentMiB();
  for (const socket of sockets) socket.destroy();
  return { before, during };
}

async function probeNestedBody() {
  const agent = keptAlive();
  const guest = JSON.parse(
    (await request(agent, '/api/v1/auth/guest', { method: 'POST' })).text,
  ).accessToken;
  const body = `${'{"a":'.repeat(nestingLevels)}1${'}'.repeat(nestingLevels)}`;
  const before = residentMiB();
  const cpuBefore = cpuMilliseconds();
  const { status, text } = await request(agent, '/api/v1/support/tickets', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${guest}` },
    body,
  });
  const cpu = cpuMilliseconds() - cpuBefore;
  agent.destroy();
  await sleep(500);
  let title = '';
  try {
    title = JSON.parse(text).title ?? '';
  } catch {
    // Not a problem record.
  }
  return { bytes: body.length, status, title, cpu, growth: residentMiB() - before };
}

function line(label, text) {
  console.log(`${label.padEnd(40)} ${text}`);
}

line('health alone', latencyText(await healthLatencies()));

const stop = { done: false };
const guessing = guessPasswords(stop);
await sleep(1000);
const underGuessing = await healthLatencies();
stop.done = true;
await guessing.finished;
const guesses = [...guessing.answers].map(([status, count]) => `${count} × ${status}`).join(', ');
line(`health while ${guessingLoops} loops guess passwords`, latencyText(underGuessing));
line('', `goal: median under 1 ms; guesses answered: ${guesses}`);

const uploads = await probeStalledUploads();
line(
  `memory with ${stalledUploads} stalled uploads of 8 MiB`,
  `${uploads.before.toFixed(1)} MiB before, ${uploads.during.toFixed(1)} MiB while they stall: ` +
    `growth ${(uploads.during - uploads.before).toFixed(1)} MiB`,
);
line('', 'goal: growth under 25 MiB');

const nested = await probeNestedBody();
line(
  `one body nested ${nestingLevels.toLocaleString('en')} levels`,
  `${(nested.bytes / 1024 / 1024).toFixed(1)} MiB answered ${nested.status} ("${nested.title}") ` +
    `after ${nested.cpu.toFixed(1)} ms of CPU; memory growth ${nested.growth.toFixed(1)} MiB after`,
);
line('', 'goal: refused within 10 ms of CPU, no lasting memory growth');

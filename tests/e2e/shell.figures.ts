// The desktop shell's figures: the page -> native -> page round trip, start-up time beside a bare
// browser's, binary size and memory when idle. A benchmark, not a test: bench/shell-figures runs
// it and it only prints.
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import { readFile, mkdtemp, rm, stat } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { chromium, type Page } from 'playwright-core';
import { it } from 'vitest';
import { startDesktop, type Desktop } from './fixtures/desktop';
import { percentile } from './fixtures/figures';
import { descendantsOf, memoryOf } from './fixtures/procfs';
import { interfaceDir } from './fixtures/service';
import {
  findPage,
  readDebuggingEndpoint,
  shellBinary,
  startShell,
  type RunningShell,
} from './fixtures/shell';

interface ShellEntry {
  __CORVANE__: { invoke(cmd: string, args?: unknown): Promise<unknown> };
}

/** Round trips of a command that does nothing but answer, timed inside the page. */
function timeRoundTrips(shell: RunningShell, calls: number): Promise<number[]> {
  return shell.page.evaluate(async (count) => {
    const entry = (globalThis as unknown as ShellEntry).__CORVANE__;
    const durations: number[] = [];
    for (let call = -50; call < count; call += 1) {
      const start = performance.now();
      await entry.invoke('plugin:window|show', { label: 'main' });
      if (call >= 0) durations.push(performance.now() - start);
    }
    return durations;
  }, calls);
}

/** A page in a window, and when the process that shows it was started (ms since the epoch). */
interface StartedPage {
  readonly page: Page;
  readonly startedAt: number;
}

/** Milliseconds from starting the process to the entry page's DOMContentLoaded. */
async function timeToContentLoaded(started: StartedPage): Promise<number> {
  const loadedAt = await started.page.evaluate(() => {
    const [navigation] = performance.getEntriesByType(
      'navigation',
    ) as PerformanceNavigationTiming[];
    return performance.timeOrigin + (navigation?.domContentLoadedEventEnd ?? Number.NaN);
  });
  return loadedAt - started.startedAt;
}

/** What the interface's files are served as. */
const mediaTypes: Readonly<Record<string, string>> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

/** Serves the built interface on a loopback address. */
async function serveInterface(): Promise<{ url: string; server: Server }> {
  const server = createServer((request, response) => {
    const path = normalize(new URL(request.url ?? '/', 'http://127.0.0.1').pathname);
    const file = join(interfaceDir, path === '/' ? 'index.html' : path);
    readFile(file).then(
      (body) => {
        response.writeHead(200, { 'content-type': mediaTypes[extname(file)] ?? '' });
        response.end(body);
      },
      () => {
        response.writeHead(404);
        response.end();
      },
    );
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  return { url: `http://127.0.0.1:${String((server.address() as AddressInfo).port)}/`, server };
}

/**
 * Times a bare browser app window loading `url`, started with the switches of the shell's browser
 * that bear on start-up and the same debugging port the shell's launcher adds, and reached the
 * same way. Each start reuses `profile`, as the shell reuses its own.
 */
async function timeBareStart(desktop: Desktop, url: string, profile: string): Promise<number> {
  const startedAt = Date.now();
  const child = spawn(
    'chromium',
    [
      '--remote-debugging-port=0',
      `--user-data-dir=${profile}`,
      `--app=${url}`,
      '--window-size=1100,760',
      '--no-first-run',
      '--no-default-browser-check',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--password-store=basic',
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
    ],
    {
      env: {
        ...process.env,
        DISPLAY: desktop.display,
        DBUS_SESSION_BUS_ADDRESS: desktop.sessionBus,
        HOME: profile,
      },
      stdio: ['ignore', 'ignore', 'pipe'],
    },
  );
  const exited = once(child, 'exit');
  try {
    const browser = await chromium.connectOverCDP(await readDebuggingEndpoint(child));
    return await timeToContentLoaded({ page: await findPage(browser, url), startedAt });
  } finally {
    child.kill('SIGTERM');
    await exited;
  }
}

/** Cold (the first start in a fresh profile) and warm (the median of the others) figures. */
function describeStarts(starts: readonly number[]): { warm: number; text: string } {
  const [cold, ...warm] = starts;
  const sorted = [...warm].sort((a, b) => a - b);
  const median = percentile(sorted, 0.5);
  return {
    warm: median,
    text:
      `cold ${String(Math.round(cold ?? Number.NaN))} ms, warm median ${String(Math.round(median))} ms ` +
      `(${sorted.map((value) => String(Math.round(value))).join(', ')})`,
  };
}

it('prints the shell figures', async () => {
  const desktop = await startDesktop();
  const home = await mkdtemp(join(tmpdir(), 'corvane-figures-'));
  const site = await serveInterface();
  try {
    const bareStarts: number[] = [];
    for (let run = 0; run < 6; run += 1) {
      bareStarts.push(await timeBareStart(desktop, site.url, join(home, 'bare-profile')));
    }
    const starts: number[] = [];
    for (let run = 0; run < 6; run += 1) {
      const shell = await startShell(desktop, { home });
      starts.push(await timeToContentLoaded(shell));
      if (run < 5) await shell.stop();
      else {
        const trips = (await timeRoundTrips(shell, 1000)).sort((a, b) => a - b);
        await new Promise((done) => setTimeout(done, 3000));
        const pid = shell.child.pid ?? 0;
        const own = await memoryOf(pid);
        const browser = await Promise.all((await descendantsOf(pid)).map(memoryOf));
        const stripped = join(home, 'corvane-stripped');
        execFileSync('strip', ['-o', stripped, shellBinary]);
        const size = (await stat(stripped)).size;
        await shell.stop();

        const shellStart = describeStarts(starts);
        const bareStart = describeStarts(bareStarts);
        console.log(
          [
            `invoke round trip over 1000 calls: p50 ${percentile(trips, 0.5).toFixed(3)} ms, ` +
              `p99 ${percentile(trips, 0.99).toFixed(3)} ms, max ${percentile(trips, 1).toFixed(3)} ms`,
            `process start to DOMContentLoaded: ${shellStart.text}`,
            `bare browser app window on the same interface over loopback HTTP: ${bareStart.text}`,
            `shell / bare, warm: ${(shellStart.warm / bareStart.warm).toFixed(2)}× (goal: within 1.1×)`,
            `stripped shell binary with the interface: ${(size / 1024 / 1024).toFixed(2)} MiB (${String(size)} bytes)`,
            `shell process when idle: RSS ${(own.rss / 1024).toFixed(1)} MiB, PSS ${(own.pss / 1024).toFixed(1)} MiB`,
            `its browser's ${String(browser.length)} processes: RSS sum ${(browser.reduce((sum, m) => sum + m.rss, 0) / 1024).toFixed(0)} MiB, ` +
              `PSS sum ${(browser.reduce((sum, m) => sum + m.pss, 0) / 1024).toFixed(0)} MiB`,
          ].join('\n'),
        );
      }
    }
  } finally {
    site.server.close();
    await rm(home, { recursive: true, force: true });
    await desktop.stop();
  }
}, 120_000);

// The desktop shell's figures: the page -> native -> page round trip, start-up time, binary size
// and memory when idle. A benchmark, not a test: bench/shell-figures runs it and it only prints.
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { it } from 'vitest';
import { startDesktop } from './fixtures/desktop';
import { percentile } from './fixtures/figures';
import { descendantsOf, memoryOf } from './fixtures/procfs';
import { shellBinary, startShell, type RunningShell } from './fixtures/shell';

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

/** Milliseconds from starting the process to the entry page's DOMContentLoaded. */
async function timeToContentLoaded(shell: RunningShell): Promise<number> {
  const loadedAt = await shell.page.evaluate(() => {
    const [navigation] = performance.getEntriesByType(
      'navigation',
    ) as PerformanceNavigationTiming[];
    return performance.timeOrigin + (navigation?.domContentLoadedEventEnd ?? Number.NaN);
  });
  return loadedAt - shell.startedAt;
}

it('prints the shell figures', async () => {
  const desktop = await startDesktop();
  const home = await mkdtemp(join(tmpdir(), 'corvane-figures-'));
  try {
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

        const [cold, ...warm] = starts;
        const warmSorted = warm.sort((a, b) => a - b);
        console.log(
          [
            `invoke round trip over 1000 calls: p50 ${percentile(trips, 0.5).toFixed(3)} ms, ` +
              `p99 ${percentile(trips, 0.99).toFixed(3)} ms, max ${percentile(trips, 1).toFixed(3)} ms`,
            `process start to DOMContentLoaded: cold ${String(Math.round(cold ?? Number.NaN))} ms, ` +
              `warm median ${String(Math.round(percentile(warmSorted, 0.5)))} ms ` +
              `(${warmSorted.map((value) => String(Math.round(value))).join(', ')})`,
            `stripped shell binary with the interface: ${(size / 1024 / 1024).toFixed(2)} MiB (${String(size)} bytes)`,
            `shell process when idle: RSS ${(own.rss / 1024).toFixed(1)} MiB, PSS ${(own.pss / 1024).toFixed(1)} MiB`,
            `its browser's ${String(browser.length)} processes: RSS sum ${(browser.reduce((sum, m) => sum + m.rss, 0) / 1024).toFixed(0)} MiB, ` +
              `PSS sum ${(browser.reduce((sum, m) => sum + m.pss, 0) / 1024).toFixed(0)} MiB`,
          ].join('\n'),
        );
      }
    }
  } finally {
    await rm(home, { recursive: true, force: true });
    await desktop.stop();
  }
}, 120_000);

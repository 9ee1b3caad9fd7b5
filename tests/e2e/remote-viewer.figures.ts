// The figures of the remote viewer screen, between two session lab pages in headless Chromium on
// loopback, the host sharing Chromium's generated screen, whose picture never stops changing:
// the time from the service's approval to the first frame the screen shows, and how evenly the
// screen shows frames afterwards. A benchmark, not a test: bench/viewer-figures runs it and it
// only prints, each figure beside its goal.
import type { Page } from 'playwright-core';
import { describe, it } from 'vitest';
import { windowSize } from './fixtures/artefacts';
import { percentile } from './fixtures/figures';
import {
  acceptOnHost,
  fakeCaptureSwitches,
  openLab,
  peerConnectionSwitches,
  requestOnScreen,
  signInBoth,
} from './fixtures/sessionLab';
import { startServiceAndBrowser } from './fixtures/suite';

const permissions = 'ScreenView, Mouse, Keyboard';
const starts = 7;
const pacingMs = 30_000;

/** From the viewer's news of the approval: its first `ready`, and the first frame shown. */
interface StartTimes {
  readonly ready: number;
  readonly shown: number;
}

/** Opens a viewer screen on a new session and has the host accept it; answers the times taken. */
async function timeOneStart(host: Page, viewer: Page, hostDevice: string): Promise<StartTimes> {
  await viewer.evaluate(() => {
    window.labFigures.watchViewerStart();
  });
  const id = await requestOnScreen(viewer, hostDevice, permissions);
  await viewer.getByRole('dialog').waitFor();
  await acceptOnHost(host, id, permissions);
  await viewer.waitForFunction(() => window.labFigures.viewerStart().shownAt !== null, undefined, {
    timeout: 40_000,
  });
  const { approvedAt, readyAt, shownAt } = await viewer.evaluate(() =>
    window.labFigures.viewerStart(),
  );
  if (approvedAt === null || readyAt === null || shownAt === null) {
    throw new Error('the start was not timed');
  }
  return { ready: readyAt - approvedAt, shown: shownAt - approvedAt };
}

/** Ends the session on show from the viewer's toolbar, and stops the host's end of it. */
async function endSession(host: Page, viewer: Page): Promise<void> {
  await viewer.getByRole('button', { name: 'End', exact: true }).click();
  await host.evaluate(() => {
    window.lab.stop();
  });
}

describe('remote viewer figures', () => {
  const world = startServiceAndBrowser({ sessionLab: true }, [
    ...peerConnectionSwitches,
    ...fakeCaptureSwitches,
  ]);

  it('prints the time to the first frame and the frame pacing', { timeout: 300_000 }, async () => {
    const { browser, service } = world();
    const [host, viewer] = await Promise.all([
      openLab(browser, service.url),
      openLab(browser, service.url),
    ]);
    await viewer.setViewportSize(windowSize);
    const hostDevice = await signInBoth(host, viewer);

    const runs: StartTimes[] = [];
    for (let run = 0; run < starts; run += 1) {
      runs.push(await timeOneStart(host, viewer, hostDevice));
      if (run < starts - 1) await endSession(host, viewer);
    }
    const summary = (times: number[]) => {
      const sorted = [...times].sort((a, b) => a - b);
      return (
        `median ${percentile(sorted, 0.5).toFixed(0)} ms, worst ${percentile(sorted, 1).toFixed(0)} ms ` +
        `(runs ${times.map((ms) => ms.toFixed(0)).join(', ')} ms)`
      );
    };
    console.log(
      `approval to first frame: ${summary(runs.map(({ shown }) => shown))}; goal: under 1000 ms on loopback`,
    );
    console.log(`  of which to the first ready: ${summary(runs.map(({ ready }) => ready))}`);
    console.log(
      `  and the first ready to the first frame: ${summary(runs.map(({ ready, shown }) => shown - ready))}`,
    );

    const pacing = await viewer.evaluate((ms) => window.labFigures.framePacing(ms), pacingMs);
    const minutes = pacing.ms / 60_000;
    const gaps = [...pacing.gaps].sort((a, b) => a - b);
    console.log(
      `frames shown: ${(pacing.gaps.length / (pacing.ms / 1_000)).toFixed(1)} a second; ` +
        `gap between frames median ${percentile(gaps, 0.5).toFixed(1)} ms, ` +
        `p95 ${percentile(gaps, 0.95).toFixed(1)} ms, worst ${percentile(gaps, 1).toFixed(1)} ms`,
    );
    console.log(
      `dropped frames: ${(pacing.dropped / minutes).toFixed(1)} a minute of ` +
        `${(pacing.decoded / minutes).toFixed(0)} decoded (goal: under 1 % of the frames decoded)`,
    );
    await endSession(host, viewer);
  });
});

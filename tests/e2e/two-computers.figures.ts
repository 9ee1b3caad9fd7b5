// The figures of a session between two computers, each the real shell on a private X desktop,
// driven through the whole interface: from B pressing "Connect" to A's consent dialog on screen,
// from A's "Accept" to B's first picture, input latency from B's X pointer to A's, and picture
// latency from a change of A's screen to B's picture; beside them the same input and picture
// latencies of the session engine alone (the session lab in two shells, each on a desktop),
// so the interface's cost shows as the difference. Then the same session over links like the
// internet's (relaying forced through a shaped path), with frame and bit rates and what the picture
// does on a link narrower than the preset. A benchmark, not a test: bench/two-computer-figures runs
// it in a network namespace of its own and it only prints, each figure beside its goal.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { defaultQuality } from '../../apps/desktop/frontend/services/qualityPresets';
import { percentile } from './fixtures/figures';
import {
  inputLine,
  ms,
  pictureLines,
  spread,
  sorted,
  timeChanges,
  timeMoves,
  verdict,
  type InputRun,
  type PictureRun,
} from './fixtures/liveLatency';
import {
  labPictureWatch,
  sendLabMoves,
  sharedScreen,
  startLiveSessionWorld,
} from './fixtures/liveSession';
import {
  keepPeerConnections,
  pointerMoves,
  readLinkCounters,
  startTimes,
  watchPointerMoves,
  watchStart,
  type LinkCounters,
} from './fixtures/pageTimes';
import { openMovingWindow } from './fixtures/patternWindow';
import { consent, shownId, toolbar } from './fixtures/people';
import { startShapedPath, type ShapedPath } from './fixtures/shapedPath';
import { startTurnServer, type RunningTurnServer } from './fixtures/turn';
import {
  askForFullControl,
  desktopScreen,
  hubConnections,
  internetLinks,
  pictureOnScreen,
  relayedThrough,
  remoteScreen,
  startTwoComputers,
  watchPicture,
  type Pixel,
  type TwoComputers,
} from './fixtures/twoComputers';
import type { Geometry } from './fixtures/typingWindow';

const goals = {
  consentMs: 300,
  firstFrameMs: 2_000,
  /** What the interface may add to the engine's input and picture latencies. */
  addedMs: 5,
  inputP99Ms: 20,
  pictureP50Ms: 120,
};

const starts = 5;
/** More than the viewer's 40 ms between moves, with room for the sender's own unevenness. */
const moveGapMs = 60;
const moves = 150;
const flipMs = 500;
const flips = 60;
const rateWindowMs = 10_000;
/** Long enough for a new link's bandwidth estimate to settle. */
const settleMs = 8_000;

// Right of the shell's 1100 × 760 window at the top left of each desktop; both desktops are the
// same size, so the engine's figures and the interface's read the same spots.
const flipArea: Geometry = { x: 1180, y: 80, width: 240, height: 240 };
const movingArea: Geometry = { x: 1150, y: 40, width: 440, height: 820 };
/** The first pixel of the host's screen that the moves go to; each next one lies further right. */
const firstMove: Pixel = { x: 1170, y: 450 };

const pause = (duration: number) => new Promise((done) => setTimeout(done, duration));

/** What the figures found for one link, for the summary. */
interface LinkRun {
  readonly name: string;
  readonly input: InputRun;
  readonly picture: PictureRun;
  readonly fps: number;
}

const engine: { input?: InputRun; picture?: PictureRun } = {};
const links: LinkRun[] = [];

describe('the session engine alone, between the lab in two shells on desktops of their own', () => {
  const live = startLiveSessionWorld({ viewerInShell: true });

  it('times input and picture on loopback', async () => {
    const { desktop, viewer, connect, end } = live();
    const id = await connect('ScreenView, Mouse', defaultQuality.label);
    await viewer.evaluate(() => window.lab.pictureSize());
    const targets = Array.from({ length: moves }, (_, index) => ({
      x: firstMove.x + index,
      y: firstMove.y,
    }));
    engine.input = await timeMoves(desktop, targets, () =>
      sendLabMoves(viewer, targets, moveGapMs),
    );
    console.log(
      inputLine(`engine alone, the lab's move to the X pointer`, engine.input, goals.inputP99Ms),
    );
    engine.picture = await timeChanges(desktop, sharedScreen, flipArea, labPictureWatch(viewer), {
      flipMs,
      flips,
    });
    console.log(
      pictureLines('engine alone, on loopback', engine.picture, flipMs, goals.pictureP50Ms).join(
        '\n',
      ),
    );
    await end(id);
  }, 180_000);
});

describe('two computers, each a real shell on a desktop of its own, through the whole interface', () => {
  const world = startTwoComputers();
  let turn: RunningTurnServer | undefined;
  let path: ShapedPath | undefined;

  beforeAll(async () => {
    turn = await startTurnServer();
    path = await startShapedPath(Number(/:(\d+)$/.exec(turn.url)?.[1]));
    for (const computer of [world().a, world().b])
      await computer.page.evaluate(keepPeerConnections);
  });

  afterAll(async () => {
    await path?.stop();
    await turn?.stop();
  });

  const relay = () => {
    if (turn === undefined || path === undefined) throw new Error('the suite did not start');
    return { turn, path };
  };

  /** B asks for A in full control and A accepts it with control; answers the two start times. */
  async function timeOneStart({ a, b }: TwoComputers, id: string) {
    await a.page.evaluate(watchStart, { text: 'Accept', selector: '[role="alertdialog"]' });
    await b.page.evaluate(watchStart, { text: 'Connect', selector: remoteScreen });
    await askForFullControl(b, id);
    const dialog = consent(a.page);
    await dialog.getByRole('checkbox', { name: 'Control mouse and keyboard', exact: true }).check();
    await dialog.getByRole('button', { name: 'Accept', exact: true }).click();
    await toolbar(b.page)
      .getByText(/^\d\d:\d\d:\d\d$/)
      .waitFor({ timeout: 30_000 });
    await expect
      .poll(async () => (await b.page.evaluate(startTimes)).pictureAt, { timeout: 10_000 })
      .not.toBeNull();
    const [onA, onB] = await Promise.all([
      a.page.evaluate(startTimes),
      b.page.evaluate(startTimes),
    ]);
    const between = (from: number | null, to: number | null) =>
      from === null || to === null ? Number.NaN : to - from;
    return {
      consent: between(onB.clickedAt, onA.shownAt),
      firstFrame: between(onA.clickedAt, onB.pictureAt),
    };
  }

  async function endFromB({ a, b }: TwoComputers): Promise<void> {
    await toolbar(b.page).getByRole('button', { name: 'End' }).click();
    await b.page.getByText('Session ended: You ended the session.', { exact: true }).waitFor();
    await a.page
      .getByRole('region', { name: 'Shared session' })
      .waitFor({ state: 'detached', timeout: 15_000 });
  }

  /** B's moves through real X input over the picture, one pixel of B's screen apart. */
  async function timeInterfaceMoves({ a, b }: TwoComputers): Promise<InputRun> {
    const picture = await pictureOnScreen(b);
    const start = picture.at(firstMove);
    const points = Array.from({ length: moves }, (_, index) => ({
      x: start.x + index,
      y: start.y,
    }));
    const client = (point: Pixel) => ({
      x: point.x - picture.origin.x,
      y: point.y - picture.origin.y,
    });
    const targets = points.map((point) => picture.lands(client(point)));
    await b.page.evaluate(watchPointerMoves);
    // Finding the page on the screen moved the pointer; a move right after it would be dropped.
    await pause(200);
    return timeMoves(a.desktop, targets, async () => {
      const chain = points.flatMap(({ x, y }) => [
        'mousemove',
        String(x),
        String(y),
        'sleep',
        String(moveGapMs / 1000),
      ]);
      await b.desktop.x('xdotool', ...chain);
      const seen = await b.page.evaluate(pointerMoves);
      return points.map((point) => {
        const { x, y } = client(point);
        return seen.find((move) => move.x === x && move.y === y)?.at ?? Number.NaN;
      });
    });
  }

  /** The frame and bit rates B received while A's screen kept changing, and what held A back. */
  async function rateLines(
    { a, b }: TwoComputers,
    what: string,
  ): Promise<{ lines: string[]; fps: number }> {
    const stopMoving = await openMovingWindow(a.desktop, movingArea, 'scroll', 8, 20);
    let from: [LinkCounters, LinkCounters];
    let to: [LinkCounters, LinkCounters];
    try {
      await pause(3_000);
      const read = () =>
        Promise.all([b.page.evaluate(readLinkCounters), a.page.evaluate(readLinkCounters)]);
      from = await read();
      await pause(rateWindowMs);
      to = await read();
    } finally {
      await stopMoving();
    }
    const [received, receivedBefore] = [to[0].received, from[0].received];
    const sent = to[1].sent;
    if (received === null || receivedBefore === null || sent === null) {
      return { lines: [`${what}: no video counters on one of the ends`], fps: Number.NaN };
    }
    const seconds = (to[0].at - from[0].at) / 1000;
    const fps = (received.framesDecoded - receivedBefore.framesDecoded) / seconds;
    const kbps = ((received.bytesReceived - receivedBefore.bytesReceived) * 8) / seconds / 1000;
    const packets = received.packetsReceived - receivedBefore.packetsReceived;
    const lost = received.packetsLost - receivedBefore.packetsLost;
    const freezes = received.freezeCount - receivedBefore.freezeCount;
    const frozenS = received.totalFreezesDuration - receivedBefore.totalFreezesDuration;
    return {
      fps,
      lines: [
        `${what}, a scrolling window on A, over ${seconds.toFixed(1)} s: ${fps.toFixed(1)} frames/s ` +
          `at ${String(received.frameWidth)}x${String(received.frameHeight)}, ${kbps.toFixed(0)} kbit/s ` +
          `of video (preset "${defaultQuality.label}": ${String(defaultQuality.maxFramerate)} frames/s, ` +
          `${String(defaultQuality.maxBitrate / 1000)} kbit/s); ${String(lost)} of ${String(packets + lost)} ` +
          `packets lost; ${String(freezes)} freezes (${frozenS.toFixed(1)} s)`,
        `  A sent ${String(sent.frameWidth)}x${String(sent.frameHeight)} aiming at ` +
          `${(sent.targetBitrate / 1000).toFixed(0)} kbit/s, held back by ${sent.qualityLimitationReason || 'nothing'}; ` +
          `round trip ${to[0].rttMs === null ? '—' : ms(to[0].rttMs)} over ${to[0].candidates.join('–') || 'no pair'} candidates`,
      ],
    };
  }

  const loopback = { name: 'loopback, peer to peer' } as const;

  it.each([loopback, ...internetLinks])(
    'times a session over $name',
    async (link) => {
      const computers = world();
      const { a, b, restartService } = computers;
      const { turn, path } = relay();
      if ('rateKbps' in link) {
        if (link === internetLinks[0]) {
          const opened = hubConnections([a, b]);
          try {
            await restartService(relayedThrough(path, turn));
            // The hubs come back at once or at their next try; a request meanwhile would wait
            // for the incoming-request poll and time that instead.
            for (const computer of [a, b]) {
              await expect
                .poll(() => opened.count(computer), { timeout: 30_000 })
                .toBeGreaterThan(0);
            }
            await pause(1_000);
          } finally {
            opened.stop();
          }
        }
        await path.shape(link);
      }
      const id = await shownId(a.page);
      try {
        const times: { consent: number; firstFrame: number }[] = [];
        for (let start = 0; start < starts; start += 1) {
          times.push(await timeOneStart(computers, id));
          if (start < starts - 1) await endFromB(computers);
        }
        const consentMs = sorted(times.map(({ consent }) => consent));
        const firstFrameMs = sorted(times.map(({ firstFrame }) => firstFrame));
        console.log(
          [
            `${link.name}: B's "Connect" to A's consent dialog on screen, ${String(starts)} starts: ` +
              `${spread(consentMs, [0.5, 1])} (goal < ${String(goals.consentMs)} ms): ` +
              verdict(percentile(consentMs, 1) < goals.consentMs),
            `${link.name}: A's "Accept" (the screen chosen by itself) to B's first picture: ` +
              `${spread(firstFrameMs, [0.5, 1])} (goal < ${String(goals.firstFrameMs)} ms): ` +
              verdict(percentile(firstFrameMs, 1) < goals.firstFrameMs),
          ].join('\n'),
        );
        await pause(settleMs);
        // Over a link, each goal is loopback's plus the link's own way there.
        const oneWayMs = 'rttMs' in link ? link.rttMs / 2 : 0;
        const input = await timeInterfaceMoves(computers);
        console.log(
          inputLine(
            `${link.name}, B's X pointer to A's, ${String(moveGapMs)} ms apart`,
            input,
            goals.inputP99Ms + oneWayMs,
          ),
        );
        const picture = await timeChanges(a.desktop, desktopScreen, flipArea, watchPicture(b), {
          flipMs,
          flips,
        });
        console.log(
          pictureLines(
            `${link.name}, A's window change to B's picture`,
            picture,
            flipMs,
            goals.pictureP50Ms + oneWayMs,
          ).join('\n'),
        );
        const rates = await rateLines(computers, link.name);
        console.log(rates.lines.join('\n'));
        links.push({ name: link.name, input, picture, fps: rates.fps });
        if ('rateKbps' in link && link === internetLinks.at(-1)) {
          // A link narrower than the preset, and then as wide as before: the picture should
          // shrink and keep moving, then grow back.
          for (const [rateKbps, what] of [
            [1_000, "narrowed to 1 Mbit/s, below the preset's 2 Mbit/s"],
            [link.rateKbps, 'widened again'],
          ] as const) {
            await path.shape({ ...link, rateKbps });
            await pause(settleMs * 2);
            console.log((await rateLines(computers, `${link.name} ${what}`)).lines.join('\n'));
          }
        }
        await endFromB(computers);
      } finally {
        if ('rateKbps' in link) await path.unshaped();
      }
    },
    300_000,
  );

  it('sums up what the interface adds and what each link costs', () => {
    const { input, picture } = engine;
    const [direct] = links;
    if (input === undefined || picture === undefined || direct === undefined) {
      console.log('the engine or the loopback run measured nothing to compare');
      return;
    }
    const added = (through: readonly number[], alone: readonly number[]) =>
      percentile(through, 0.5) - percentile(alone, 0.5);
    const addedInput = added(direct.input.latencies, input.latencies);
    const addedPicture = added(direct.picture.shown, picture.shown);
    console.log(
      [
        `the interface's cost on loopback, medians through the interface against the engine alone:`,
        `  input ${ms(percentile(direct.input.latencies, 0.5))} against ${ms(percentile(input.latencies, 0.5))}: ` +
          `${ms(addedInput)} added (goal < ${String(goals.addedMs)} ms): ${verdict(addedInput < goals.addedMs)}`,
        `  picture ${ms(percentile(direct.picture.shown, 0.5))} against ${ms(percentile(picture.shown, 0.5))}: ` +
          `${ms(addedPicture)} added (goal < ${String(goals.addedMs)} ms): ${verdict(addedPicture < goals.addedMs)}`,
        `each link through the interface (glass to glass p50, frames/s while scrolling, input p50):`,
        ...links.map(
          (run) =>
            `  ${run.name}: ${ms(percentile(run.picture.shown, 0.5))}, ${run.fps.toFixed(1)} frames/s, ` +
            ms(percentile(run.input.latencies, 0.5)),
        ),
      ].join('\n'),
    );
  });
});

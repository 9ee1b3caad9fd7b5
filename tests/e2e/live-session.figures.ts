// The figures of a live session: the real shell shares its private X desktop (the session lab
// as its page) with the lab in headless Chromium, both on loopback. Input latency from the
// viewer's move to the X pointer, picture latency from a window's change to the viewer's
// picture, the frame and bit rates of each quality preset while the screen keeps changing, and
// the processor time the host spends sharing. A benchmark, not a test: bench/live-session-figures
// runs it and it only prints, each figure beside its goal.
import { availableParallelism } from 'node:os';
import type { Page } from 'playwright-core';
import { describe, it } from 'vitest';
import {
  defaultQuality,
  qualityPresets,
  type QualityPreset,
} from '../../apps/desktop/frontend/services/qualityPresets';
import type { Desktop } from './fixtures/desktop';
import {
  flipColours as colours,
  inputLine,
  ms,
  pictureLines,
  timeChanges,
  timeMoves,
  verdict,
} from './fixtures/liveLatency';
import { openFlippingWindow, openMovingWindow } from './fixtures/patternWindow';
import {
  coresBetween,
  coresByRole,
  machineCoresBetween,
  sampleProcessors,
  secondsBetween,
  type ProcessorSample,
} from './fixtures/processorTime';
import { descendantsOf } from './fixtures/procfs';
import {
  labPictureWatch,
  sendLabMoves,
  sharedScreen as screen,
  startLiveSessionWorld,
} from './fixtures/liveSession';
import type { Geometry } from './fixtures/typingWindow';
import type { ReceivedVideo, SentVideo, VideoCounters } from './session-lab/labFiguresApi';

// Right of the shell's 1100 × 760 window, which is kept on top at the top left.
const flipArea: Geometry = { x: 1180, y: 80, width: 240, height: 240 };
const movingArea: Geometry = { x: 1150, y: 40, width: 440, height: 820 };

/**
 * Far enough apart that each move lands before the next leaves, so the way through is timed and
 * not a queue.
 */
const moveGapMs = 40;
const moves = 400;
const flipMs = 500;
const flips = 40;
/** Long enough for the link's bandwidth estimate to climb to the preset's cap… */
const warmUpMs = 6_000;
/** …and for the encoder to settle on a new picture once it has. */
const settleMs = 4_000;
const rateWindowMs = 10_000;

/** A screen that keeps changing, faster than any preset's frame cap; `open` starts it. */
interface Workload {
  readonly name: string;
  open(desktop: Desktop): Promise<() => Promise<void>>;
}

/**
 * What the rates are measured under, from the lightest picture to the heaviest: one colour
 * changing every frame, which costs an encoder next to nothing; a scrolling field of small
 * squares, which it can follow but which takes more bits than the lower presets have; and
 * fresh noise, which no preset's bit rate can carry at its frame cap.
 */
const workloads: readonly Workload[] = [
  {
    name: 'with a window changing colour every frame',
    async open(desktop) {
      const flipping = await openFlippingWindow(desktop, movingArea, 20, colours);
      return () => flipping.stop();
    },
  },
  {
    name: 'with a window scrolling',
    open: (desktop) => openMovingWindow(desktop, movingArea, 'scroll', 8, 20),
  },
  {
    name: 'with a window of fresh noise',
    open: (desktop) => openMovingWindow(desktop, movingArea, 'noise', 16, 20),
  },
];

const goals = {
  inputP99Ms: 20,
  pictureP50Ms: 120,
  /** How far the frame and bit rates may lie from a preset's caps, as a share of them. */
  capShare: 0.1,
  hostCores: 1,
};

const pause = (duration: number) => new Promise((done) => setTimeout(done, duration));

/** `value` lies within the goal's share of `cap`. */
const nearCap = (value: number, cap: number) => Math.abs(value - cap) <= goals.capShare * cap;

/** Seconds each reason held the encoding back between two readings, such as "bandwidth 2.1 s". */
function heldBack(from: SentVideo, to: SentVideo): string {
  const reasons = Object.entries(to.qualityLimitationDurations)
    .map(([reason, total]) => ({
      reason,
      spent: total - (from.qualityLimitationDurations[reason] ?? 0),
    }))
    .filter(({ reason, spent }) => reason !== 'none' && spent > 0.05)
    .map(({ reason, spent }) => `${reason} ${spent.toFixed(1)} s`);
  return reasons.length === 0 ? 'nothing' : reasons.join(', ');
}

/**
 * The frame and bit rates the viewer received against the preset's caps, and beneath them what
 * the host's capture and encoder did meanwhile and what the viewer's decoder did.
 */
function rateLines(
  preset: QualityPreset,
  workload: Workload,
  from: Counters,
  to: Counters,
): string[] {
  const [received, receivedBefore] = [to.viewer.received, from.viewer.received];
  const [sent, sentBefore] = [to.host.sent, from.host.sent];
  if (received === null || receivedBefore === null || sent === null || sentBefore === null) {
    return [`"${preset.label}" ${workload.name}: no video counters on one of the ends`];
  }
  const seconds = (to.viewer.at - from.viewer.at) / 1000;
  const sentMeanwhile = (counter: (video: SentVideo) => number) =>
    counter(sent) - counter(sentBefore);
  const receivedMeanwhile = (counter: (video: ReceivedVideo) => number) =>
    counter(received) - counter(receivedBefore);

  const fps = receivedMeanwhile((video) => video.framesDecoded) / seconds;
  const kbps = (receivedMeanwhile((video) => video.bytesReceived) * 8) / seconds / 1000;
  const capKbps = preset.maxBitrate / 1000;
  const range = (cap: number, digits: number) =>
    [1 - goals.capShare, 1 + goals.capShare]
      .map((share) => (cap * share).toFixed(digits))
      .join('–');

  const captured = sentMeanwhile((video) => video.framesCaptured) / seconds;
  const encoded = Math.max(
    1,
    sentMeanwhile((video) => video.framesEncoded),
  );
  const encodeMs = (sentMeanwhile((video) => video.totalEncodeTime) * 1000) / encoded;
  const qp = sentMeanwhile((video) => video.qpSum) / encoded;
  const kbitPerFrame = (sentMeanwhile((video) => video.bytesSent) * 8) / 1000 / encoded;
  const budget = capKbps / preset.maxFramerate;

  const decoded = Math.max(
    1,
    receivedMeanwhile((video) => video.framesDecoded),
  );
  const decodeMs = (receivedMeanwhile((video) => video.totalDecodeTime) * 1000) / decoded;
  const bufferedMs =
    (receivedMeanwhile((video) => video.jitterBufferDelay) * 1000) /
    Math.max(
      1,
      receivedMeanwhile((video) => video.jitterBufferEmittedCount),
    );
  const dropped = receivedMeanwhile((video) => video.framesDropped);

  return [
    `"${preset.label}" ${workload.name}, over ${seconds.toFixed(1)} s: ` +
      `${fps.toFixed(1)} frames/s received (cap ${String(preset.maxFramerate)}, ` +
      `goal ${range(preset.maxFramerate, 1)}): ${verdict(nearCap(fps, preset.maxFramerate))}; ` +
      `${kbps.toFixed(0)} kbit/s of video (cap ${String(capKbps)}, goal ${range(capKbps, 0)}): ` +
      verdict(nearCap(kbps, capKbps)),
    `  host: captured ${captured.toFixed(1)}/s, encoded ${(encoded / seconds).toFixed(1)}/s ` +
      `at ${String(sent.frameWidth)}x${String(sent.frameHeight)} (${sent.encoderImplementation}, ` +
      `aiming at ${(sent.targetBitrate / 1000).toFixed(0)} kbit/s); a frame took ${ms(encodeMs)} ` +
      `at QP ${qp.toFixed(0)} and ${kbitPerFrame.toFixed(1)} kbit (the caps allow ` +
      `${budget.toFixed(1)}); held back by ${heldBack(sentBefore, sent)}`,
    `  viewer: ${String(dropped)} dropped, ${ms(decodeMs)} to decode one, ` +
      `${ms(bufferedMs)} in the jitter buffer`,
  ];
}

interface Counters {
  readonly host: VideoCounters;
  readonly viewer: VideoCounters;
}

describe('a live session shared by the real shell on an X desktop and watched from headless Chromium', () => {
  const live = startLiveSessionWorld();

  /** Connects at `preset` and waits for the first picture, so counting starts on a flowing link. */
  async function connect(permissions: string, preset: QualityPreset): Promise<string> {
    const { viewer, connect: join } = live();
    const id = await join(permissions, preset.label);
    await viewer.evaluate(() => window.lab.pictureSize());
    return id;
  }

  const readCounters = async (): Promise<Counters> => {
    const { host, viewer } = live();
    const read = (page: Page) => page.evaluate(() => window.labFigures.videoCounters());
    const [hostCounters, viewerCounters] = await Promise.all([read(host), read(viewer)]);
    return { host: hostCounters, viewer: viewerCounters };
  };

  it('times moves from the viewer page to the X pointer', async () => {
    const { desktop, viewer, end } = live();
    const id = await connect('ScreenView, Mouse', defaultQuality);
    // A distinct pixel for every move, right of the shell's window so its page sees no hover.
    const targets = Array.from({ length: moves }, (_, index) => ({
      x: 1170 + index,
      y: 450 + (index % 9) * 20,
    }));
    const run = await timeMoves(desktop, targets, () => sendLabMoves(viewer, targets, moveGapMs));
    console.log(
      inputLine(
        `viewer page's move to the X pointer, ${String(moveGapMs)} ms apart`,
        run,
        goals.inputP99Ms,
      ),
    );
    await end(id);
  }, 120_000);

  it('times a window change on the host to the picture the viewer shows', async () => {
    const { desktop, viewer, end } = live();
    const id = await connect('ScreenView', defaultQuality);
    const run = await timeChanges(desktop, screen, flipArea, labPictureWatch(viewer), {
      flipMs,
      flips,
    });
    console.log(
      pictureLines(
        `window change to the viewer's picture at "${defaultQuality.label}"`,
        run,
        flipMs,
        goals.pictureP50Ms,
      ).join('\n'),
    );
    await end(id);
  }, 120_000);

  it('measures the frame and bit rates of each preset, and the host processor time', async () => {
    const { desktop, shell, end } = live();
    for (const preset of qualityPresets) {
      const id = await connect('ScreenView', preset);
      for (const [index, workload] of workloads.entries()) {
        const stopMoving = await workload.open(desktop);
        try {
          await pause(index === 0 ? warmUpMs : settleMs);
          const hostTree = [shell.child.pid ?? 0, ...(await descendantsOf(shell.child.pid ?? 0))];
          const everything = [process.pid, ...(await descendantsOf(process.pid))];
          const countersFrom = await readCounters();
          const processorsFrom = await sampleProcessors(everything);
          await pause(rateWindowMs);
          const countersTo = await readCounters();
          const processorsTo = await sampleProcessors(everything);
          console.log(rateLines(preset, workload, countersFrom, countersTo).join('\n'));
          if (preset === defaultQuality) {
            console.log(
              (
                await processorLines(preset, workload, hostTree, everything, [
                  processorsFrom,
                  processorsTo,
                ])
              ).join('\n'),
            );
          }
        } finally {
          await stopMoving();
        }
      }
      await end(id);
    }
  }, 300_000);
});

/** The host's processor time against its goal, and where the rest of the machine's went. */
async function processorLines(
  preset: QualityPreset,
  workload: Workload,
  hostTree: readonly number[],
  everything: readonly number[],
  [from, to]: readonly [ProcessorSample, ProcessorSample],
): Promise<string[]> {
  const hostCores = coresBetween(from, to, hostTree);
  const others = everything.filter((pid) => !hostTree.includes(pid));
  const machine = machineCoresBetween(from, to);
  const outside = Math.max(0, machine - coresBetween(from, to, everything));
  return [
    `host processor time, shell and its browser, sharing at "${preset.label}" ${workload.name}, ` +
      `over ${secondsBetween(from, to).toFixed(1)} s: ${hostCores.toFixed(2)} cores ` +
      `(goal < ${String(goals.hostCores)} core): ${verdict(hostCores < goals.hostCores)}`,
    `  by process: ${await coresByRole(from, to, hostTree)}`,
    `  the rest of this benchmark: ${await coresByRole(from, to, others)}; the whole machine ` +
      `${machine.toFixed(2)} of ${String(availableParallelism())} cores busy, ` +
      `${outside.toFixed(2)} of them outside this benchmark`,
  ];
}

// Measurements the figures take inside the lab page, beside what the lab offers the tests: the
// colour at one spot of every picture the viewer shows, and the counters of the link's video.
import { startColourWatch, takeShownColours } from '../fixtures/colourWatch';
import { labHub, latestPeerConnection } from './lab';
import type {
  FramePacing,
  LabFigures,
  ReceivedVideo,
  SentVideo,
  VideoCounters,
  ViewerStart,
} from './labFiguresApi';

type Stats = Record<string, unknown>;

/** A time of the page's clock in milliseconds since the epoch, as the desktop's tools print. */
const sinceEpoch = (pageTime: number) => performance.timeOrigin + pageTime;

const numberOf = (entry: Stats, name: string) => {
  const value = entry[name];
  return typeof value === 'number' ? value : 0;
};
const textOf = (entry: Stats, name: string) => {
  const value = entry[name];
  return typeof value === 'string' ? value : '';
};

function receivedVideo(entry: Stats): ReceivedVideo {
  return {
    framesReceived: numberOf(entry, 'framesReceived'),
    framesDecoded: numberOf(entry, 'framesDecoded'),
    framesDropped: numberOf(entry, 'framesDropped'),
    bytesReceived: numberOf(entry, 'bytesReceived'),
    frameWidth: numberOf(entry, 'frameWidth'),
    frameHeight: numberOf(entry, 'frameHeight'),
    totalDecodeTime: numberOf(entry, 'totalDecodeTime'),
    jitterBufferDelay: numberOf(entry, 'jitterBufferDelay'),
    jitterBufferEmittedCount: numberOf(entry, 'jitterBufferEmittedCount'),
  };
}

function sentVideo(entry: Stats, source: Stats | undefined): SentVideo {
  const durations = entry.qualityLimitationDurations;
  return {
    framesCaptured: source === undefined ? 0 : numberOf(source, 'frames'),
    framesEncoded: numberOf(entry, 'framesEncoded'),
    framesSent: numberOf(entry, 'framesSent'),
    bytesSent: numberOf(entry, 'bytesSent'),
    frameWidth: numberOf(entry, 'frameWidth'),
    frameHeight: numberOf(entry, 'frameHeight'),
    totalEncodeTime: numberOf(entry, 'totalEncodeTime'),
    qpSum: numberOf(entry, 'qpSum'),
    targetBitrate: numberOf(entry, 'targetBitrate'),
    qualityLimitationReason: textOf(entry, 'qualityLimitationReason'),
    qualityLimitationDurations:
      typeof durations === 'object' && durations !== null
        ? (durations as Record<string, number>)
        : {},
    encoderImplementation: textOf(entry, 'encoderImplementation'),
  };
}

async function videoCounters(): Promise<VideoCounters> {
  const pc = latestPeerConnection();
  if (pc === undefined) throw new Error('this end has no link');
  const entries = [...(await pc.getStats()).values()] as Stats[];
  const video = (type: string) =>
    entries.find((entry) => entry.type === type && entry.kind === 'video');
  const inbound = video('inbound-rtp');
  const outbound = video('outbound-rtp');
  return {
    at: sinceEpoch(performance.now()),
    received: inbound === undefined ? null : receivedVideo(inbound),
    sent: outbound === undefined ? null : sentVideo(outbound, video('media-source')),
  };
}

const remoteScreen = () =>
  document.querySelector<HTMLVideoElement>('.remote-viewer video[aria-label="Remote screen"]');

type Writable<T> = { -readonly [K in keyof T]: T[K] };

let viewerStart: Writable<ViewerStart> = { approvedAt: null, readyAt: null, shownAt: null };

let signalsWatched = false;

/** From now on every signal the lab sends passes here, so the figures see the first ready. */
function watchSignals(): void {
  if (signalsWatched) return;
  signalsWatched = true;
  const sendSignal = labHub.signal.bind(labHub);
  labHub.signal = (sessionId, type, payload) => {
    if (type === 'ready') viewerStart.readyAt ??= performance.now();
    return sendSignal(sessionId, type, payload);
  };
}

function watchViewerStart(): void {
  watchSignals();
  const times: Writable<ViewerStart> = { approvedAt: null, readyAt: null, shownAt: null };
  viewerStart = times;
  // The first approval after the start of the watch is the session of the screen to open.
  const approved = () => {
    times.approvedAt = performance.now();
    labHub.off('sessionApproved', approved);
  };
  labHub.on('sessionApproved', approved);
  // The screen's video is there from the moment the screen opens, before any picture arrives.
  const watchVideo = () => {
    const video = remoteScreen();
    if (video === null) {
      requestAnimationFrame(watchVideo);
      return;
    }
    video.requestVideoFrameCallback((now) => {
      times.shownAt = now;
    });
  };
  watchVideo();
}

async function framePacing(ms: number): Promise<FramePacing> {
  const video = remoteScreen();
  if (video === null) throw new Error('no viewer screen is open');
  const before = video.getVideoPlaybackQuality();
  const shown: number[] = [];
  const onFrame: VideoFrameRequestCallback = (now) => {
    shown.push(now);
    request = video.requestVideoFrameCallback(onFrame);
  };
  let request = video.requestVideoFrameCallback(onFrame);
  await new Promise((done) => setTimeout(done, ms));
  video.cancelVideoFrameCallback(request);
  const after = video.getVideoPlaybackQuality();
  return {
    ms,
    gaps: shown.slice(1).map((time, index) => time - (shown[index] ?? time)),
    decoded: after.totalVideoFrames - before.totalVideoFrames,
    dropped: after.droppedVideoFrames - before.droppedVideoFrames,
  };
}

const labFigures: LabFigures = {
  watchColours(spot, colours) {
    startColourWatch({ selector: 'video[aria-label="Remote screen"]', spot, colours });
  },
  watchViewerStart,
  viewerStart: (): ViewerStart => ({ ...viewerStart }),
  framePacing,
  shownColours: takeShownColours,
  videoCounters,
};

window.labFigures = labFigures;

/** A spot of the shared picture, as fractions of its width and height. */
export interface PictureSpot {
  readonly x: number;
  readonly y: number;
}

/** One picture the viewer showed, with the colour at the watched spot. */
export interface ShownColour {
  /** When the picture is expected on the screen, in milliseconds since the epoch. */
  readonly shownAt: number;
  /** When its last packet arrived, in milliseconds since the epoch; null when not told. */
  readonly receivedAt: number | null;
  /** The index of the nearest colour of the list watched for; null when none is near. */
  readonly index: number | null;
}

/** The counters of the video a viewer receives. */
export interface ReceivedVideo {
  readonly framesReceived: number;
  readonly framesDecoded: number;
  readonly framesDropped: number;
  /** Payload bytes, without the packets' headers. */
  readonly bytesReceived: number;
  readonly frameWidth: number;
  readonly frameHeight: number;
  /** Seconds, over all decoded frames. */
  readonly totalDecodeTime: number;
  /** Seconds frames spent in the jitter buffer, over `jitterBufferEmittedCount` of them. */
  readonly jitterBufferDelay: number;
  readonly jitterBufferEmittedCount: number;
}

/** The counters of the video a host sends, and of the capture that feeds it. */
export interface SentVideo {
  readonly framesCaptured: number;
  readonly framesEncoded: number;
  readonly framesSent: number;
  /** Payload bytes, without the packets' headers. */
  readonly bytesSent: number;
  readonly frameWidth: number;
  readonly frameHeight: number;
  /** Seconds, over all encoded frames. */
  readonly totalEncodeTime: number;
  /** The quantiser of every encoded frame summed: higher is coarser. */
  readonly qpSum: number;
  /** The bits per second the encoder is aiming at now. */
  readonly targetBitrate: number;
  /** What holds the encoding back now: none, cpu, bandwidth or other. */
  readonly qualityLimitationReason: string;
  /** Seconds spent held back by each reason. */
  readonly qualityLimitationDurations: Readonly<Record<string, number>>;
  readonly encoderImplementation: string;
}

/** A reading of the link's video counters at `at` (milliseconds since the epoch). */
export interface VideoCounters {
  readonly at: number;
  readonly received: ReceivedVideo | null;
  readonly sent: SentVideo | null;
}

/** When the viewer heard its session was approved, first said it was ready, and showed a frame. */
export interface ViewerStart {
  /** Page time in milliseconds; null until it happened. */
  readonly approvedAt: number | null;
  /** When the viewer first said it was ready for the host's offer. */
  readonly readyAt: number | null;
  readonly shownAt: number | null;
}

/** How the viewer screen's picture was shown over a stretch of time. */
export interface FramePacing {
  readonly ms: number;
  /** Milliseconds between one frame shown and the next, in order. */
  readonly gaps: readonly number[];
  /** Frames the video decoded, and those it dropped rather than showing them late. */
  readonly decoded: number;
  readonly dropped: number;
}

/** What the lab page offers the figures, as `window.labFigures`. */
export interface LabFigures {
  /**
   * Starts reading the colour at `spot` of every picture the viewer shows, nearest of `colours`
   * (0xRRGGBB each).
   */
  watchColours(spot: PictureSpot, colours: readonly number[]): void;
  /** Stops the watch; answers every picture shown since it began, in order. */
  shownColours(): ShownColour[];
  /** Reads the video counters of this end's latest link. */
  videoCounters(): Promise<VideoCounters>;
  /**
   * Starts timing the next viewer screen to open: from the hub's news that its session was
   * approved to the first frame it shows.
   */
  watchViewerStart(): void;
  viewerStart(): ViewerStart;
  /** Follows the viewer screen's picture for `ms` milliseconds. */
  framePacing(ms: number): Promise<FramePacing>;
}

declare global {
  interface Window {
    labFigures: LabFigures;
  }
}

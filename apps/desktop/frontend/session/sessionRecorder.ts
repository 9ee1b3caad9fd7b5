import { saveToDownloads } from './saveToDownloads';

/** The recorder hands over what it has encoded this often, so little is lost if it dies. */
export const recorderSliceMs = 1_000;

/** The container asked for when the platform can write it. */
const webm = 'video/webm';

/** The file name of a recording that stopped at `stoppedAt`: the prefix, the UTC time, `.webm`. */
export function recordingFileName(prefix: string, stoppedAt: Date): string {
  return `${prefix}-${stoppedAt.toISOString().replace(/[:.]/g, '-')}.webm`;
}

/** The web view's media recorder, as far as recording a session goes. */
export type RecorderFactory = (stream: MediaStream, options: MediaRecorderOptions) => MediaRecorder;

const browserRecorder: RecorderFactory = (stream, options) => new MediaRecorder(stream, options);

/**
 * Records a received session into memory and saves it as one WebM file in Downloads once it
 * stops, whether by `stop` or because its tracks ended. Recording starts at construction, which
 * throws an `Error` with a text to show when this stream cannot be recorded.
 */
export class SessionRecorder {
  readonly #recorder: MediaRecorder;

  constructor(
    stream: MediaStream,
    prefix: string,
    save: (file: Blob, name: string) => void = saveToDownloads,
    createRecorder: RecorderFactory = browserRecorder,
  ) {
    const chunks: Blob[] = [];
    const supported = typeof MediaRecorder !== 'undefined' && MediaRecorder.isTypeSupported(webm);
    try {
      this.#recorder = createRecorder(stream, supported ? { mimeType: webm } : {});
      this.#recorder.addEventListener('dataavailable', ({ data }) => {
        if (data.size > 0) chunks.push(data);
      });
      this.#recorder.addEventListener('stop', () => {
        if (chunks.length === 0) return;
        const file = new Blob(chunks, { type: this.#recorder.mimeType });
        save(file, recordingFileName(prefix, new Date()));
      });
      this.#recorder.start(recorderSliceMs);
    } catch (failure) {
      throw new Error('This session cannot be recorded.', { cause: failure });
    }
  }

  /** Stops recording; the file is saved once the recorder has handed over its last piece. */
  stop(): void {
    if (this.#recorder.state !== 'inactive') this.#recorder.stop();
  }
}

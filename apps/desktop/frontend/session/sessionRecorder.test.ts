import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { recordingFileName, SessionRecorder, type RecorderFactory } from './sessionRecorder';

/**
 * A media recorder the test feeds. As in the web view, stopping hands over the last piece and
 * then the stop in a task of their own. Stopping one that is not recording throws here, as older
 * engines did, so that a second stop must never reach it.
 */
class FakeRecorder extends EventTarget {
  state: RecordingState = 'inactive';
  /** What the recorder still holds when it stops; a real one hands over a piece, if empty. */
  lastPiece = new Blob([]);

  readonly start = vi.fn<(timeslice?: number) => void>(() => {
    this.state = 'recording';
  });

  readonly stop = vi.fn(() => {
    if (this.state === 'inactive') {
      throw new DOMException('the recorder is not recording', 'InvalidStateError');
    }
    this.state = 'inactive';
    setTimeout(() => {
      this.#finish();
    }, 0);
  });

  constructor(readonly mimeType: string) {
    super();
  }

  /** Hands over one piece of what was encoded. */
  hand(data: Blob): void {
    this.dispatchEvent(Object.assign(new Event('dataavailable'), { data }));
  }

  /** Every track of the stream ended, so the recorder stops by itself. */
  endTracks(): void {
    this.state = 'inactive';
    this.#finish();
  }

  #finish(): void {
    this.hand(this.lastPiece);
    this.dispatchEvent(new Event('stop'));
  }
}

const prefix = 'corvane-123456789';
const stream = { id: 'received' } as MediaStream;

/** A session recorder on a fake recorder that writes `mimeType`, saving into `save`. */
function recording(mimeType = 'video/webm;codecs=vp8,opus') {
  const recorder = new FakeRecorder(mimeType);
  const createRecorder = vi.fn<RecorderFactory>(() => recorder as unknown as MediaRecorder);
  const save = vi.fn<(file: Blob, name: string) => void>();
  const session = new SessionRecorder(stream, prefix, save, createRecorder);
  return { recorder, createRecorder, save, session };
}

/** What `make` throws; fails the test when it throws nothing. */
function thrownBy(make: () => unknown): unknown {
  try {
    make();
  } catch (failure) {
    return failure;
  }
  throw new Error('nothing was thrown');
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('recordingFileName', () => {
  it.each([
    ['2025-01-31T12:34:56.789Z', 'corvane-123456789-2025-01-31T12-34-56-789Z.webm'],
    ['2024-12-31T23:59:59.000Z', 'corvane-123456789-2024-12-31T23-59-59-000Z.webm'],
  ])('names a recording stopped at %s %s', (stoppedAt, name) => {
    expect(recordingFileName(prefix, new Date(stoppedAt))).toBe(name);
  });
});

describe('SessionRecorder', () => {
  it.each([
    ['can write WebM', { isTypeSupported: (type: string) => type === 'video/webm' }, 'video/webm'],
    ['cannot write WebM', { isTypeSupported: () => false }, undefined],
    ['has no recorder of its own', undefined, undefined],
  ])(
    'records at once in 1000 ms pieces, asking for WebM only when the web view %s',
    (_case, platform, mimeType) => {
      vi.stubGlobal('MediaRecorder', platform);
      const { recorder, createRecorder } = recording();
      expect(createRecorder.mock.calls).toEqual([
        [stream, mimeType === undefined ? {} : { mimeType }],
      ]);
      expect(recorder.start.mock.calls).toEqual([[1000]]);
    },
  );

  it('saves one file of every piece, named by when it stopped, of the type the recorder wrote', async () => {
    vi.setSystemTime(new Date('2025-01-31T12:00:00.000Z'));
    const { recorder, save, session } = recording('video/webm;codecs=vp9,opus');
    recorder.hand(new Blob(['ab']));
    recorder.hand(new Blob([]));
    recorder.hand(new Blob(['cd']));
    recorder.lastPiece = new Blob(['ef']);
    vi.setSystemTime(new Date('2025-01-31T12:34:56.789Z'));
    session.stop();
    expect(save).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(0);

    expect(save).toHaveBeenCalledOnce();
    const [file, name] = save.mock.lastCall ?? [];
    expect(name).toBe('corvane-123456789-2025-01-31T12-34-56-789Z.webm');
    expect(file?.type).toBe('video/webm;codecs=vp9,opus');
    expect(await file?.text()).toBe('abcdef');
  });

  it('saves the file when the recording ends with its tracks', () => {
    const { recorder, save, session } = recording();
    recorder.hand(new Blob(['ab']));
    recorder.endTracks();
    expect(save).toHaveBeenCalledOnce();
    // Stopping a recorder that has stopped by itself does nothing more.
    session.stop();
    expect(recorder.stop).not.toHaveBeenCalled();
  });

  it.each([
    ['no piece arrived', []],
    ['every piece was empty', [new Blob([]), new Blob([])]],
  ])('saves nothing when %s', async (_case, pieces) => {
    const { recorder, save, session } = recording();
    for (const piece of pieces) recorder.hand(piece);
    session.stop();
    await vi.advanceTimersByTimeAsync(0);
    expect(save).not.toHaveBeenCalled();
  });

  it('may be stopped twice, and saves once', async () => {
    const { recorder, save, session } = recording();
    recorder.hand(new Blob(['ab']));
    session.stop();
    expect(() => {
      session.stop();
    }).not.toThrow();
    await vi.advanceTimersByTimeAsync(0);
    expect(recorder.stop).toHaveBeenCalledOnce();
    expect(save).toHaveBeenCalledOnce();
  });

  it.each([
    [
      'made',
      (_recorder: FakeRecorder, failure: Error) => () => {
        throw failure;
      },
    ],
    [
      'started',
      (recorder: FakeRecorder, failure: Error) => {
        recorder.start.mockImplementation(() => {
          throw failure;
        });
        return () => recorder as unknown as MediaRecorder;
      },
    ],
  ])('refuses with a text to show when the recorder cannot be %s', (_case, arrange) => {
    const failure = new DOMException('not supported', 'NotSupportedError');
    const createRecorder = arrange(new FakeRecorder('video/webm'), failure);
    const thrown = thrownBy(() => new SessionRecorder(stream, prefix, vi.fn(), createRecorder));
    expect(thrown).toBeInstanceOf(Error);
    expect(thrown).toMatchObject({ message: 'This session cannot be recorded.', cause: failure });
  });
});

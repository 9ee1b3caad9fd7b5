import { vi } from 'vitest';
import type { InputEvent } from '../services/inputEvent';
import { ExtrasChannel } from './extrasChannel';
import { FileChannel } from './fileChannel';
import type { LinkStats } from './peerLink';
import type { ViewerSession } from './viewerSession';

/** What the fake link reads as its figures. */
export const fakeStats: LinkStats = { kbps: 800, rttMs: 3 };

/**
 * A viewer session for tests: real channels attached to nothing, input and stops that the test
 * reads, and recording notices caught in `announced`.
 */
export function fakeViewerSession() {
  const extras = new ExtrasChannel(() => true, {
    readText: () => Promise.resolve('from the viewer'),
    writeText: () => Promise.resolve(),
  });
  const session = {
    stats: vi.fn<() => Promise<LinkStats>>(() => Promise.resolve(fakeStats)),
    stop: vi.fn(),
    files: new FileChannel(() => true),
    extras,
    setGranted: vi.fn<(list: string) => void>(),
    input: vi.fn<(event: InputEvent) => void>(),
  } satisfies ViewerSession;
  const announced = vi.spyOn(extras, 'announceRecording');
  return { session, announced };
}

/** A received stream without tracks, which says it has a sound track when `audio`. */
export function fakeStream(audio = false): MediaStream {
  const stream = new MediaStream();
  if (audio) vi.spyOn(stream, 'getAudioTracks').mockReturnValue([{} as MediaStreamTrack]);
  return stream;
}

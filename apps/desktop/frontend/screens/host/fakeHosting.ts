import { vi } from 'vitest';
import type { Session } from '../../services/records';
import { ExtrasChannel } from '../../session/extrasChannel';
import { fakeDataChannelPair } from '../../session/fakeDataChannelPair';
import { FileChannel } from '../../session/fileChannel';
import type { HostSession } from '../../session/hostSession';
import type { LinkStats } from '../../session/peerLink';

/** This computer's ID in the host views' tests. */
export const thisComputer = '123456789';

/** Every permission a viewer can ask for. */
export const everything = 'ScreenView, Mouse, Keyboard, FileTransfer, Clipboard, Audio, Recording';

/** A request for this computer by an account, as the service lists it, for tests. */
export function incomingRequest(change: Partial<Session> = {}): Session {
  return {
    id: 'r-1',
    status: 'Pending',
    endReason: null,
    requested: everything,
    granted: 'None',
    createdAtUtc: '2027-01-03T10:00:00.000Z',
    startedAtUtc: null,
    endedAtUtc: null,
    mustEndAtUtc: null,
    devicePublicId: thisComputer,
    viewerUserId: 'u-2',
    viewerPublicId: '987654321',
    viewerDeviceName: 'Office PC',
    displayName: 'Ada Helper',
    email: 'ada@example.com',
    isGuest: false,
    ...change,
  };
}

/**
 * A shared screen's handle, for tests: real channels, each attached to one end of a joined pair
 * so a test can speak for the viewer through `viewer`, and stats that never answer unless the
 * test says otherwise.
 */
export function fakeHostSession(
  change: Partial<Pick<HostSession, 'hasSound' | 'wholeScreen'>> = {},
) {
  const [filesEnd] = fakeDataChannelPair();
  const [extrasEnd] = fakeDataChannelPair();
  const files = new FileChannel(
    () => true,
    () => undefined,
  );
  const extras = new ExtrasChannel(() => true, {
    readText: () => Promise.resolve('from the host'),
    writeText: () => Promise.resolve(),
  });
  files.attach(filesEnd);
  extras.attach(extrasEnd);
  const handle = {
    stats: vi.fn<() => Promise<LinkStats>>(() => new Promise(() => undefined)),
    stop: vi.fn(),
    restrict: vi.fn<(list: string) => void>(),
    files,
    extras,
    hasSound: true,
    wholeScreen: true,
    ...change,
  } satisfies HostSession;
  /** Delivers a message on `extras` as the viewer would send it. */
  const viewer = (message: unknown) => {
    extrasEnd.receive(JSON.stringify(message));
  };
  return { handle, viewer };
}

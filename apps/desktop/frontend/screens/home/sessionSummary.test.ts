import { describe, expect, it } from 'vitest';
import type { Session } from '../../services/records';
import { sessionDirection, sessionDuration, sessionMode, sessionResult } from './sessionSummary';

const start = '2026-05-04T10:00:00Z';

/** A session that ran from `start` and ended normally, changed by `change`. */
function session(change: Partial<Session> = {}): Session {
  return {
    id: 's1',
    status: 'Ended',
    endReason: 'ended_by_viewer',
    requested: 'ScreenView, FileTransfer, Audio, Recording',
    granted: 'ScreenView, FileTransfer',
    createdAtUtc: start,
    startedAtUtc: start,
    endedAtUtc: '2026-05-04T10:01:05Z',
    mustEndAtUtc: null,
    devicePublicId: '123456789',
    viewerUserId: 'viewer',
    viewerPublicId: '987654321',
    viewerDeviceName: 'Front desk',
    displayName: 'Asha Rao',
    email: 'asha@example.test',
    isGuest: false,
    ...change,
  };
}

/** `session()` ended `milliseconds` after its start, written as the service writes times. */
const endedAfter = (milliseconds: number) =>
  session({ endedAtUtc: new Date(Date.parse(start) + milliseconds).toISOString() });

describe('sessionDirection', () => {
  it.each([
    ['viewer', 'Outgoing'],
    ['owner', 'Incoming'],
  ])('is seen by %s as %s', (userId, direction) => {
    expect(sessionDirection(session(), userId)).toBe(direction);
  });
});

describe('sessionDuration', () => {
  const second = 1000;
  const hour = 3600 * second;
  it.each<[string, Session, string]>([
    ['never started', session({ startedAtUtc: null, endedAtUtc: null }), '—'],
    ['started, not ended', session({ endedAtUtc: null }), '—'],
    ['ended without a start', session({ startedAtUtc: null }), '—'],
    ['whose computers never met', session({ endReason: 'connection_failed' }), '—'],
    ['of no time', endedAfter(0), '00:00:00'],
    ['of a minute and five seconds', session(), '00:01:05'],
    ['just under half a second', endedAfter(499), '00:00:00'],
    ['of half a second', endedAfter(500), '00:00:01'],
    ['rounded up to a whole minute', endedAfter(59.6 * second), '00:01:00'],
    ['ended before its start', endedAfter(-3 * second), '00:00:00'],
    ['of ten hours', endedAfter(10 * hour + 2 * 60 * second + 3 * second), '10:02:03'],
    ['past a day', endedAfter(25 * hour), '25:00:00'],
    ['of over a hundred hours', endedAfter(123 * hour + 4 * second), '123:00:04'],
  ])('of a session %s is %s', (_case, given, duration) => {
    expect(sessionDuration(given)).toBe(duration);
  });
});

describe('sessionMode', () => {
  const control = 'ScreenView, Mouse, Keyboard, FileTransfer, Clipboard, Audio, Recording';
  const viewing = 'ScreenView, FileTransfer, Audio, Recording';
  it.each<[string, Partial<Session>, string]>([
    ['control asked for, waiting', { startedAtUtc: null, requested: control }, 'Full control'],
    ['viewing asked for, waiting', { startedAtUtc: null, requested: viewing }, 'View only'],
    ['control asked for, viewing granted', { requested: control, granted: viewing }, 'View only'],
    ['viewing asked for, the mouse granted', { granted: 'ScreenView, Mouse' }, 'Full control'],
    ['only the keyboard granted', { requested: control, granted: 'Keyboard' }, 'Full control'],
    ['nothing granted', { requested: control, granted: 'None' }, 'View only'],
    ['a name that only contains Mouse', { granted: 'ScreenView, MouseWheel' }, 'View only'],
    [
      'never granted, control asked',
      { startedAtUtc: null, granted: '', requested: control },
      'Full control',
    ],
  ])('of %s is %s', (_case, change, mode) => {
    expect(sessionMode(session(change))).toBe(mode);
  });
});

describe('sessionResult', () => {
  it.each<[Partial<Session>, string, string]>([
    [{ status: 'Active', endReason: null }, 'Connected', 'green'],
    [{ status: 'Pending', endReason: null }, 'Waiting', 'amber'],
    [{ status: 'Rejected', endReason: 'rejected_by_owner' }, 'Connection rejected', 'red'],
    // The status is tried first: a running session reads as connected whatever its reason.
    [{ status: 'Active', endReason: 'connection_failed' }, 'Connected', 'green'],
    [{ status: 'Rejected', endReason: 'connection_failed' }, 'Connection rejected', 'red'],
    [{ status: 'Ended', endReason: 'connection_failed' }, 'Connection failed', 'red'],
    [{ status: 'Expired', endReason: 'connection_failed' }, 'Connection failed', 'red'],
    [{ status: 'Expired', endReason: 'request_timeout' }, 'Not answered', 'grey'],
    [{ status: 'Ended', endReason: 'ended_by_owner' }, 'Disconnected', 'grey'],
    [{ status: 'Ended', endReason: null }, 'Disconnected', 'grey'],
    [{ status: 'active', endReason: null }, 'Disconnected', 'grey'],
  ])('of %o is "%s" in %s', (change, text, tone) => {
    expect(sessionResult(session(change))).toEqual({ text, tone });
  });
});

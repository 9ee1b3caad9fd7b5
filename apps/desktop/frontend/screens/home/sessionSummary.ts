import { allowsControl } from '../../services/permissions';
import type { Session } from '../../services/records';
import type { Tone } from '../blocks/statusTone';
import { clockText } from '../viewer/viewerTimes';

/* How one past or running session reads in the short list of sessions on Home. */

/** "Outgoing" when this user was the viewer, else "Incoming". */
export function sessionDirection(session: Session, userId: string): string {
  return session.viewerUserId === userId ? 'Outgoing' : 'Incoming';
}

/**
 * The time from start to end as hours, minutes and seconds, each of two digits at least and the
 * hours going past 24; "—" when the session never ran or its two computers never met.
 */
export function sessionDuration(session: Session): string {
  const { startedAtUtc, endedAtUtc, endReason } = session;
  if (startedAtUtc === null || endedAtUtc === null || endReason === 'connection_failed') {
    return '—';
  }
  return clockText(
    Math.max(0, Math.round((Date.parse(endedAtUtc) - Date.parse(startedAtUtc)) / 1000)),
  );
}

/** What the session could do: what was granted once it started, before that what was asked. */
export function sessionMode(session: Session): string {
  const permissions = session.startedAtUtc === null ? session.requested : session.granted;
  return allowsControl(permissions) ? 'Full control' : 'View only';
}

/** How a session turned out, as a badge's text and tone. */
export interface SessionResult {
  readonly text: string;
  readonly tone: Tone;
}

/** The outcomes in the order they are tried; the first that fits is the session's. */
const results: readonly (readonly [(session: Session) => boolean, SessionResult])[] = [
  [({ status }) => status === 'Active', { text: 'Connected', tone: 'green' }],
  [({ status }) => status === 'Pending', { text: 'Waiting', tone: 'amber' }],
  [({ status }) => status === 'Rejected', { text: 'Connection rejected', tone: 'red' }],
  [
    ({ endReason }) => endReason === 'connection_failed',
    { text: 'Connection failed', tone: 'red' },
  ],
  [({ status }) => status === 'Expired', { text: 'Not answered', tone: 'grey' }],
];

const disconnected: SessionResult = { text: 'Disconnected', tone: 'grey' };

/** The first outcome that fits the session, else "Disconnected". */
export function sessionResult(session: Session): SessionResult {
  return results.find(([fits]) => fits(session))?.[1] ?? disconnected;
}

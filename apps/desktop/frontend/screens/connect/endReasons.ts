/** What the viewer is told for each way a session can end. */
const endReasonTexts: ReadonlyMap<string, string> = new Map([
  ['rejected_by_owner', 'The owner declined the request.'],
  ['request_timeout', 'The request was not answered in time.'],
  ['connection_failed', 'The two networks could not connect to each other.'],
  ['ended_by_owner', 'The owner ended the session.'],
  ['ended_by_viewer', 'You ended the session.'],
  ['usage_limit_reached', "Your plan's time limit was reached."],
  ['device_removed', 'The device was removed by its owner.'],
  ['superseded', 'A newer connection to this device replaced this one.'],
  ['server_unreachable', 'The server could not be reached.'],
]);

const guestTimeOver =
  'Your 10 free minutes are over. Create a free account to continue without a time limit.';

/** The text for an end reason, as a guest or an account reads it; an unknown reason as it is. */
export function endReasonText(reason: string, guest: boolean): string {
  if (guest && reason === 'usage_limit_reached') return guestTimeOver;
  return endReasonTexts.get(reason) ?? reason;
}

/** The two things to try after a failure, by its code. */
export function endReasonHints(code: string): readonly [string, string] {
  if (code === 'connection_failed') {
    return [
      'Put both computers on the same network and try again',
      'Across different networks a relay (TURN) server must be configured',
    ];
  }
  if (code === 'rejected_by_owner') {
    return ['Check with the person before asking again', 'Confirm the ID is the one they read out'];
  }
  return [
    'Ask the person to open Corvane and confirm their ID',
    'Check that both computers are online',
  ];
}

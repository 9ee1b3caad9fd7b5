import { describe, expect, it } from 'vitest';
import { endReasonHints, endReasonText } from './endReasons';

const guestText =
  'Your 10 free minutes are over. Create a free account to continue without a time limit.';

describe('endReasonText', () => {
  it.each([
    ['rejected_by_owner', false, 'The owner declined the request.'],
    ['request_timeout', false, 'The request was not answered in time.'],
    ['connection_failed', false, 'The two networks could not connect to each other.'],
    ['ended_by_owner', false, 'The owner ended the session.'],
    ['ended_by_viewer', false, 'You ended the session.'],
    ['usage_limit_reached', false, "Your plan's time limit was reached."],
    ['usage_limit_reached', true, guestText],
    ['device_removed', true, 'The device was removed by its owner.'],
    ['superseded', false, 'A newer connection to this device replaced this one.'],
    ['server_unreachable', false, 'The server could not be reached.'],
    ['Peer configuration unavailable', false, 'Peer configuration unavailable'],
    ['toString', false, 'toString'],
  ])('%s (guest %s) reads "%s"', (reason, guest, text) => {
    expect(endReasonText(reason, guest)).toBe(text);
  });
});

describe('endReasonHints', () => {
  it.each([
    [
      'connection_failed',
      [
        'Put both computers on the same network and try again',
        'Across different networks a relay (TURN) server must be configured',
      ],
    ],
    [
      'rejected_by_owner',
      ['Check with the person before asking again', 'Confirm the ID is the one they read out'],
    ],
    [
      'request',
      [
        'Ask the person to open Corvane and confirm their ID',
        'Check that both computers are online',
      ],
    ],
  ])('%s', (code, hints) => {
    expect(endReasonHints(code)).toEqual(hints);
  });
});

import { describe, expect, it } from 'vitest';
import { chatTime } from './chatTime';

describe('chatTime', () => {
  // Each time is built in this computer's zone, so the check holds wherever the tests run.
  it.each([
    ['pads the day, the hour and the minute', new Date(2027, 0, 3, 14, 5), '03 Jan, 14:05'],
    ['writes the hour after midnight as 00', new Date(2027, 5, 30, 0, 9), '30 Jun, 00:09'],
    ['counts the hours to 23', new Date(2026, 11, 31, 23, 59), '31 Dec, 23:59'],
  ])('%s', (_case, local, text) => {
    expect(chatTime(local.toISOString())).toBe(text);
  });
});

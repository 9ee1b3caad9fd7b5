import { describe, expect, it } from 'vitest';
import { clockText, countdownText, endsIn } from './viewerTimes';

describe('clockText', () => {
  it.each([
    [0, '00:00:00'],
    [59, '00:00:59'],
    [61, '00:01:01'],
    [3_725, '01:02:05'],
    [360_000, '100:00:00'],
  ])('%i s reads %s', (seconds, text) => {
    expect(clockText(seconds)).toBe(text);
  });
});

describe('endsIn', () => {
  const deadline = 1_000_000;
  it.each([
    { left: 75_000, text: '01:15', soon: false },
    { left: 60_000, text: '01:00', soon: false },
    { left: 59_999, text: '01:00', soon: true },
    { left: 1_400, text: '00:01', soon: true },
    { left: -5_000, text: '00:00', soon: true },
    { left: 3_599_000, text: '59:59', soon: false },
    // Under an hour the hours are left off; from an hour on they are not, so 75 minutes stay 75.
    { left: 4_500_000, text: '01:15:00', soon: false },
  ])('$left ms left reads $text', ({ left, text, soon }) => {
    expect(endsIn(deadline, deadline - left)).toEqual({ text, soon });
  });
});

describe('countdownText', () => {
  it.each([
    [120, '2:00'],
    [119, '1:59'],
    [65, '1:05'],
    [9, '0:09'],
    [0, '0:00'],
  ])('%i s reads %s', (seconds, text) => {
    expect(countdownText(seconds)).toBe(text);
  });
});

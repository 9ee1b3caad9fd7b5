import { describe, expect, it } from 'vitest';
import { qualityPresets } from '../services/qualityPresets';
import { availableBitrate, fitScale, PictureFit } from './pictureFit';

const [veryLow, low, normal] = qualityPresets;

describe('fitting the picture to the link', () => {
  it.each([
    // At its own size the normal preset needs 2 Mbit/s, at 1.5 889 kbit/s, at 2 500, at 3 222.
    { preset: normal, current: 1, available: 2_500_000, fitted: 1, why: 'a wide link keeps it' },
    { preset: normal, current: 1, available: 2_000_000, fitted: 1, why: 'its own rate keeps it' },
    { preset: normal, current: 1, available: 1_600_000, fitted: 1.5, why: 'less shrinks a step' },
    { preset: normal, current: 1, available: 300_000, fitted: 3, why: 'a narrow link, more steps' },
    { preset: normal, current: 1, available: 10_000, fitted: 4, why: 'never below a quarter' },
    { preset: normal, current: 2, available: 680_000, fitted: 2, why: 'too little to grow' },
    { preset: normal, current: 2, available: 1_100_000, fitted: 1.5, why: 'grows back a step' },
    { preset: normal, current: 3, available: 5_000_000, fitted: 2, why: 'one step at a time' },
    { preset: veryLow, current: 2, available: 80_000, fitted: 3, why: 'from its own scaling' },
    { preset: veryLow, current: 2, available: 5_000_000, fitted: 2, why: 'never above the preset' },
    { preset: low, current: 1, available: 2_000_000, fitted: 1.5, why: 'a foreign scaling' },
  ])(
    '$why: $preset.label at $current on $available bit/s',
    ({ preset, current, available, fitted }) => {
      expect(fitScale(preset, current, available)).toBe(fitted);
    },
  );
});

describe('following the link reading by reading', () => {
  it.each([
    {
      what: 'a start whose estimate climbs keeps the picture whole',
      readings: [300_000, 900_000, 2_500_000, 3_000_000],
      scales: [1, 1, 1, 1],
    },
    {
      what: 'a narrow link shrinks it at its third reading, a wide one grows it at once',
      readings: [300_000, 300_000, 300_000, 300_000, 1_100_000, 1_100_000],
      scales: [1, 1, 3, 3, 2, 1.5],
    },
    {
      what: 'a reading that carries enough starts the count again',
      readings: [300_000, 300_000, 2_000_000, 300_000, 300_000],
      scales: [1, 1, 1, 1, 1],
    },
  ])('$what', ({ readings, scales }) => {
    const fit = new PictureFit(normal);
    const taken = readings.map((reading) => {
      const wanted = fit.wanted(reading);
      if (wanted !== fit.scale) fit.took(wanted);
      return fit.scale;
    });
    expect(taken).toEqual(scales);
  });
});

describe("the link's estimate", () => {
  const report = (...entries: Record<string, unknown>[]) =>
    new Map(entries.map((entry, index) => [String(index), entry])) as unknown as RTCStatsReport;
  const pair = (id: string, availableOutgoingBitrate?: number) => ({
    type: 'candidate-pair',
    id,
    ...(availableOutgoingBitrate === undefined ? {} : { availableOutgoingBitrate }),
  });

  it('is that of the pair of candidates in use', () => {
    const read = report(
      pair('other', 9_000_000),
      { type: 'transport', selectedCandidatePairId: 'used' },
      pair('used', 640_000),
    );
    expect(availableBitrate(read)).toBe(640_000);
  });

  it.each([
    { when: 'no pair is in use yet', entries: [pair('p', 640_000)] },
    {
      when: 'the pair in use has no estimate',
      entries: [{ type: 'transport', selectedCandidatePairId: 'p' }, pair('p')],
    },
  ])('is unknown while $when', ({ entries }) => {
    expect(availableBitrate(report(...entries))).toBeUndefined();
  });
});

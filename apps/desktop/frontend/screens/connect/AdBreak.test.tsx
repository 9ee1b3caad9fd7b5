import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AdvertisementBreak } from '../../services/records';
import { AdBreak } from './AdBreak';

const imageless: AdvertisementBreak = {
  impressionId: 'imp-1',
  seconds: 5,
  title: 'Corvane for teams',
  body: 'Help every colleague from one place.',
};
const advertisement: AdvertisementBreak = {
  ...imageless,
  imageUrl: 'https://images.example/teams.png',
};

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function draw(complete: () => Promise<unknown>, shown: AdvertisementBreak = advertisement) {
  const onDone = vi.fn();
  const props = { advertisement: shown, complete: vi.fn(complete), onDone, onCancel: vi.fn() };
  render(<AdBreak {...props} />);
  return props;
}

const note = (seconds: number) =>
  `Continuing in ${String(seconds)} s. A free account removes advertisement breaks.`;
const tick = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

describe('AdBreak', () => {
  it('shows a 5 s break as 6, and reports it watched when the counter reaches 0', async () => {
    const { complete, onDone } = draw(() => Promise.resolve());
    expect(screen.getByText(note(6))).toBeDefined();
    expect(screen.getByRole('heading', { name: 'Corvane for teams' })).toBeDefined();
    const image = screen.getByRole<HTMLImageElement>('presentation', { hidden: true });
    expect(image.getAttribute('referrerpolicy')).toBe('no-referrer');
    await tick(5_000);
    expect(screen.getByText(note(1))).toBeDefined();
    expect(complete).not.toHaveBeenCalled();
    await tick(1_000);
    expect(screen.getByText(note(0))).toBeDefined();
    expect(complete).toHaveBeenCalledTimes(1);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it.each<[string, AdvertisementBreak]>([
    ['no', imageless],
    ['a null', { ...imageless, imageUrl: null }],
    ['an empty', { ...imageless, imageUrl: '' }],
  ])('draws no image for a break with %s image address', (_case, shown) => {
    draw(() => Promise.resolve(), shown);
    expect(screen.getByRole('heading', { name: 'Corvane for teams' })).toBeDefined();
    expect(screen.queryByRole('presentation', { hidden: true })).toBeNull();
  });

  it('stays with the error of a report that failed, and does not report again', async () => {
    const { complete, onDone } = draw(() => Promise.reject(new Error('The break was not found.')));
    await tick(20_000);
    expect(screen.getByRole('alert').textContent).toBe('The break was not found.');
    expect(screen.getByText(note(0))).toBeDefined();
    expect(complete).toHaveBeenCalledTimes(1);
    expect(onDone).not.toHaveBeenCalled();
  });
});

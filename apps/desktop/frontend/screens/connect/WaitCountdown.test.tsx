import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { WaitCountdown } from './WaitCountdown';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function draw(seconds: number, guest = false) {
  const props = { onDone: vi.fn(), onCancel: vi.fn(), onSignIn: vi.fn() };
  render(<WaitCountdown seconds={seconds} guest={guest} {...props} />);
  return props;
}

const timer = () => screen.getByRole('timer');
const tick = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

describe('WaitCountdown', () => {
  it('counts 5 seconds down and is done at 0, once', async () => {
    const { onDone } = draw(5);
    expect(timer().getAttribute('aria-label')).toBe('5 seconds left');
    expect(screen.getByText('Your connection starts in 5 seconds')).toBeDefined();
    await tick(4_000);
    expect(timer().getAttribute('aria-label')).toBe('1 seconds left');
    expect(onDone).not.toHaveBeenCalled();
    await tick(1_000);
    expect(timer().getAttribute('aria-label')).toBe('0 seconds left');
    await tick(5_000);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it.each([0, -3])('is done at once for a wait of %i s, and reads 0', async (seconds) => {
    const { onDone } = draw(seconds);
    await tick(0);
    expect(onDone).toHaveBeenCalledTimes(1);
    expect(timer().getAttribute('aria-label')).toBe('0 seconds left');
  });

  it('fills its ring with the share of the wait that has passed', async () => {
    draw(4);
    const arc = () => document.querySelector('.wait-ring__arc');
    const offset = () => Number(arc()?.getAttribute('stroke-dashoffset'));
    const whole = Number(arc()?.getAttribute('stroke-dasharray'));
    expect(offset()).toBeCloseTo(whole, 6);
    await tick(1_000);
    expect(offset()).toBeCloseTo(whole * 0.75, 6);
  });

  it.each([
    [false, 'Your free plan has a short waiting period before new connections.', ['Cancel']],
    [
      true,
      "You have used today's free guest minutes. Log in or create a free account and you will not have to wait.",
      ['Cancel', 'Log in, skip the wait'],
    ],
  ])('as a guest (%s) says why and offers %j', (guest, line, buttons) => {
    const { onCancel, onSignIn } = draw(30, guest);
    expect(screen.getByText(line)).toBeDefined();
    expect(screen.getAllByRole('button').map((button) => button.textContent)).toEqual(buttons);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onCancel).toHaveBeenCalledTimes(1);
    if (guest) {
      fireEvent.click(screen.getByRole('button', { name: 'Log in, skip the wait' }));
      expect(onSignIn).toHaveBeenCalledTimes(1);
    }
  });
});

import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import { useActionRunner } from './useActionRunner';

describe('useActionRunner', () => {
  afterEach(cleanup);

  it.each([
    { outcome: 'success', action: () => Promise.resolve('done'), afterCalls: 1, error: '' },
    {
      outcome: 'failure',
      action: () => Promise.reject(new Error('Device not found.')),
      afterCalls: 0,
      error: 'Device not found.',
    },
  ])('on $outcome calls after $afterCalls time(s) and shows "$error"', async (row) => {
    const after = vi.fn();
    const view = renderHook(() => useActionRunner(after));

    await act(() => view.result.current.run(row.action));

    expect(after).toHaveBeenCalledTimes(row.afterCalls);
    expect(view.result.current.error).toBe(row.error);
  });

  it('clears the last failure as soon as the next action starts', async () => {
    const view = renderHook(() => useActionRunner());
    await act(() => view.result.current.run(() => Promise.reject(new Error('Too many requests.'))));
    expect(view.result.current.error).toBe('Too many requests.');

    let finish: () => void = () => undefined;
    let running: Promise<void> = Promise.resolve();
    act(() => {
      running = view.result.current.run(
        () =>
          new Promise<void>((resolve) => {
            finish = resolve;
          }),
      );
    });
    expect(view.result.current).toMatchObject({ error: '', busy: true });

    await act(async () => {
      finish();
      await running;
    });
    expect(view.result.current).toMatchObject({ error: '', busy: false });
  });

  it('is busy until the last of two overlapping actions settles, and forgets a failure on asking', async () => {
    const view = renderHook(() => useActionRunner());
    const settle: (() => void)[] = [];
    const running: Promise<void>[] = [];
    act(() => {
      for (const outcome of ['fails', 'succeeds']) {
        running.push(
          view.result.current.run(
            () =>
              new Promise<void>((resolve, reject) => {
                settle.push(() => {
                  if (outcome === 'fails') reject(new Error('Device not found.'));
                  else resolve();
                });
              }),
          ),
        );
      }
    });

    await act(async () => {
      settle[0]?.();
      await running[0];
    });
    expect(view.result.current).toMatchObject({ error: 'Device not found.', busy: true });
    await act(async () => {
      settle[1]?.();
      await running[1];
    });
    expect(view.result.current.busy).toBe(false);

    act(() => {
      view.result.current.clearError();
    });
    expect(view.result.current.error).toBe('');
  });
});

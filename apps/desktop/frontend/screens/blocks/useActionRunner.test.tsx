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
    expect(view.result.current.error).toBe('');

    await act(async () => {
      finish();
      await running;
    });
    expect(view.result.current.error).toBe('');
  });
});

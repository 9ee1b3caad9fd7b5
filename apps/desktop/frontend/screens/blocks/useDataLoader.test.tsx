import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import { useDataLoader } from './useDataLoader';

/** A promise the test settles when it chooses. */
function later<T>() {
  let resolve: (value: T) => void = () => undefined;
  let reject: (failure: unknown) => void = () => undefined;
  const promise = new Promise<T>((settleWith, failWith) => {
    resolve = settleWith;
    reject = failWith;
  });
  return { promise, resolve, reject };
}

/** A loader whose every load waits for the test; `answers[n]` settles load number n. */
function loaderOverAnswers(count: number) {
  const answers = Array.from({ length: count }, () => later<string>());
  let loads = 0;
  const view = renderHook(() =>
    useDataLoader(() => {
      const answer = answers[loads];
      loads += 1;
      if (answer === undefined) throw new Error('one load too many');
      return answer.promise;
    }, []),
  );
  return { answers, view };
}

describe('useDataLoader', () => {
  afterEach(cleanup);

  it('shows the answer of the newest load when two reloads are answered in reverse order', async () => {
    const { answers, view } = loaderOverAnswers(3);
    await act(async () => {
      answers[0]?.resolve('first');
      await answers[0]?.promise;
    });
    expect(view.result.current.data).toBe('first');

    act(() => {
      view.result.current.reload();
    });
    act(() => {
      view.result.current.reload();
    });
    await act(async () => {
      answers[2]?.resolve('third');
      answers[1]?.resolve('second');
      await Promise.all([answers[1]?.promise, answers[2]?.promise]);
    });

    expect(view.result.current.data).toBe('third');
  });

  it('keeps the data with the error when a reload fails, and clears the error on success', async () => {
    const { answers, view } = loaderOverAnswers(3);
    await act(async () => {
      answers[0]?.resolve('devices');
      await answers[0]?.promise;
    });

    act(() => {
      view.result.current.reload();
    });
    await act(async () => {
      answers[1]?.reject(new Error('Service unavailable.'));
      await answers[1]?.promise.catch(() => undefined);
    });
    expect(view.result.current).toMatchObject({ data: 'devices', error: 'Service unavailable.' });

    act(() => {
      view.result.current.reload();
    });
    await act(async () => {
      answers[2]?.resolve('devices again');
      await answers[2]?.promise;
    });
    expect(view.result.current).toMatchObject({ data: 'devices again', error: '' });
  });

  it('loads again when a dependency changes', async () => {
    const view = renderHook(
      ({ id }) => useDataLoader(() => Promise.resolve(`device ${id}`), [id]),
      {
        initialProps: { id: 'd-1' },
      },
    );
    await act(() => Promise.resolve());
    expect(view.result.current.data).toBe('device d-1');

    view.rerender({ id: 'd-2' });
    await act(() => Promise.resolve());
    expect(view.result.current.data).toBe('device d-2');
  });
});

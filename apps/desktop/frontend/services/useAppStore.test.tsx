import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import { appStore } from './application';
import { AppStore, type AppState } from './appStore';
import { useAppStore } from './useAppStore';

/** Observes `select` of `store`, counting how often the view is drawn. */
function observe<T>(select: (state: AppState) => T, store?: AppStore) {
  const draws = { count: 0 };
  const view = renderHook(() => {
    draws.count += 1;
    return store === undefined ? useAppStore(select) : useAppStore(select, store);
  });
  return { view, draws };
}

describe('useAppStore', () => {
  afterEach(cleanup);

  it('draws again when the observed field changes, and not for another field', () => {
    const store = new AppStore();
    const { view, draws } = observe((state) => state.guest, store);
    expect(view.result.current).toBe(false);
    expect(draws.count).toBe(1);

    act(() => {
      store.update({ hosting: true, loginOpen: true });
    });
    expect(draws.count).toBe(1);

    act(() => {
      store.update({ guest: true });
    });
    expect(view.result.current).toBe(true);
    expect(draws.count).toBe(2);
  });

  it('draws again only when a combined value changes', () => {
    const store = new AppStore();
    const { view, draws } = observe((state) => state.hosting || state.viewing, store);

    const steps: [Partial<AppState>, boolean, number][] = [
      [{ hosting: true }, true, 2],
      [{ viewing: true }, true, 2],
      [{ hosting: false }, true, 2],
      [{ viewing: false }, false, 3],
    ];
    for (const [change, value, count] of steps) {
      act(() => {
        store.update(change);
      });
      expect(view.result.current).toBe(value);
      expect(draws.count).toBe(count);
    }
  });

  it("observes the application's store when given none", () => {
    const { view } = observe((state) => state.loginOpen);
    expect(view.result.current).toBe(false);

    act(() => {
      appStore.snapshot().askLogin();
    });
    expect(view.result.current).toBe(true);
  });
});

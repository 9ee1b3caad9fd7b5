import { describe, expect, it, vi } from 'vitest';
import { AppStore, type AppState, type PendingConnection } from './appStore';
import { qualityPresets } from './qualityPresets';

const veryLow = qualityPresets[0];

describe('AppStore', () => {
  it('starts at Normal (2 Mbps), with nothing pending and every flag off', () => {
    const state = new AppStore().snapshot();

    expect(state.quality.label).toBe('Normal (2 Mbps)');
    expect(qualityPresets).toContain(state.quality);
    expect(state).toMatchObject({
      pending: null,
      guest: false,
      loginOpen: false,
      hosting: false,
      viewing: false,
    });
  });

  it('tells every observer of every update, even one that changes nothing', () => {
    const store = new AppStore();
    const first = vi.fn();
    const second = vi.fn();
    store.subscribe(first);
    store.subscribe(second);

    store.update({});
    store.update({ guest: false });

    expect(first).toHaveBeenCalledTimes(2);
    expect(second).toHaveBeenCalledTimes(2);
  });

  it('replaces the record on an update, keeping the fields the update does not name', () => {
    const store = new AppStore();
    const before = store.snapshot();

    store.update({ hosting: true });
    store.update({ guest: true });

    const after = store.snapshot();
    expect(after).not.toBe(before);
    expect(before.hosting).toBe(false);
    expect(after).toMatchObject({ hosting: true, guest: true, viewing: false, pending: null });
    expect(after.quality).toBe(before.quality);
  });

  it('hands a function update the current record', () => {
    const store = new AppStore();
    const toggle = (state: AppState) => ({ viewing: !state.viewing });

    store.update(toggle);
    expect(store.snapshot().viewing).toBe(true);
    store.update(toggle);
    expect(store.snapshot().viewing).toBe(false);
  });

  const pending: PendingConnection = { target: '123 456 789', control: true, name: 'Office PC' };

  it.each<[string, (state: AppState) => void, Partial<AppState>]>([
    [
      'setQuality',
      (state) => {
        state.setQuality(veryLow);
      },
      { quality: veryLow },
    ],
    [
      'setPending',
      (state) => {
        state.setPending(pending);
      },
      { pending },
    ],
    [
      'askLogin',
      (state) => {
        state.askLogin();
      },
      { loginOpen: true },
    ],
  ])('%s sets its field, keeps the others and tells the observers', (_, act, expected) => {
    const store = new AppStore();
    const observer = vi.fn();
    store.subscribe(observer);
    // An operation taken from an older record still acts on the current one.
    const older = store.snapshot();
    store.update({ guest: true });

    act(older);

    expect(store.snapshot()).toMatchObject({ ...expected, guest: true });
    expect(observer).toHaveBeenCalledTimes(2);
  });

  it('clears the pending connection with setPending(null)', () => {
    const store = new AppStore();
    store.snapshot().setPending(pending);
    store.snapshot().setPending(null);

    expect(store.snapshot().pending).toBeNull();
  });

  it('stops telling an observer once it unsubscribes, one subscription at a time', () => {
    const store = new AppStore();
    const twice = vi.fn();
    const other = vi.fn();
    const stopFirst = store.subscribe(twice);
    store.subscribe(twice);
    const stopOther = store.subscribe(other);

    stopFirst();
    stopOther();
    store.update({ hosting: true });

    expect(twice).toHaveBeenCalledOnce();
    expect(other).not.toHaveBeenCalled();
  });
});

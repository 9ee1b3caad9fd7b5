import { describe, expect, it, vi } from 'vitest';
import type { NativeChannel, NativeEntry } from '../../services/shellEntry';
import { deferred } from '../../session/fakePeerLink';
import { holdStopHotkey, stopAccelerator } from './stopHotkey';

/**
 * The shell's entry point: each register call waits for `answer` (granted unless told), and the
 * channels it was handed can be fed events.
 */
function shell(answer: Promise<void> = Promise.resolve()) {
  const channels: NativeChannel[] = [];
  const invoke = vi.fn<NativeEntry['invoke']>((command) =>
    command === 'plugin:global-shortcut|register' ? answer.then(() => null) : Promise.resolve(null),
  );
  const entry: NativeEntry = {
    windowLabel: 'main',
    invoke,
    Channel: class {
      onmessage: (payload: unknown) => void;
      constructor(onmessage: (payload: unknown) => void = () => undefined) {
        this.onmessage = onmessage;
        channels.push(this);
      }
    },
  };
  const commands = () => invoke.mock.calls.map(([command]) => command);
  const press = (state: string) => {
    for (const channel of channels) channel.onmessage({ shortcut: stopAccelerator, state });
  };
  return { entry, invoke, commands, press };
}

const keyDown = (init: KeyboardEventInit) => new KeyboardEvent('keydown', init);

describe('the stop hotkey in the window', () => {
  it.each<[string, KeyboardEventInit, boolean]>([
    ['Control+Alt+F4', { key: 'F4', ctrlKey: true, altKey: true }, true],
    ['Control+Alt+Shift+F4', { key: 'F4', ctrlKey: true, altKey: true, shiftKey: true }, true],
    ['Alt+F4', { key: 'F4', altKey: true }, false],
    ['Control+F4', { key: 'F4', ctrlKey: true }, false],
    ['Control+Alt+F5', { key: 'F5', ctrlKey: true, altKey: true }, false],
  ])('%s stops: %s', async (_case, init, stops) => {
    const stop = vi.fn();
    const target = new EventTarget();
    const hotkey = holdStopHotkey(stop, target, undefined);
    target.dispatchEvent(keyDown(init));
    expect(stop).toHaveBeenCalledTimes(stops ? 1 : 0);
    await hotkey.release();
    target.dispatchEvent(keyDown(init));
    expect(stop).toHaveBeenCalledTimes(stops ? 1 : 0);
  });
});

describe('the stop hotkey of the desktop', () => {
  it('registers Control+Alt+F4 with a channel, stops on each press only, and lets it go', async () => {
    const { entry, invoke, commands, press } = shell();
    const stop = vi.fn();
    const hotkey = holdStopHotkey(stop, new EventTarget(), entry);
    expect(invoke).toHaveBeenCalledWith('plugin:global-shortcut|register', {
      shortcuts: [stopAccelerator],
      handler: expect.any(entry.Channel) as unknown,
    });
    press('Pressed');
    press('Released');
    press('Pressed');
    expect(stop).toHaveBeenCalledTimes(2);

    await hotkey.release();
    expect(commands()).toEqual([
      'plugin:global-shortcut|register',
      'plugin:global-shortcut|unregister',
    ]);
    expect(invoke).toHaveBeenLastCalledWith('plugin:global-shortcut|unregister', {
      shortcuts: [stopAccelerator],
    });
    // An event already on its way when the hotkey went stops nothing.
    press('Pressed');
    expect(stop).toHaveBeenCalledTimes(2);
  });

  it('waits for a registration still under way before letting the combination go', async () => {
    const registered = deferred();
    const { entry, commands } = shell(registered.promise);
    const hotkey = holdStopHotkey(vi.fn(), new EventTarget(), entry);
    let released = false;
    const releasing = hotkey.release().then(() => {
      released = true;
    });
    await Promise.resolve();
    expect(commands()).toEqual(['plugin:global-shortcut|register']);
    expect(released).toBe(false);
    registered.resolve();
    await releasing;
    expect(commands()).toEqual([
      'plugin:global-shortcut|register',
      'plugin:global-shortcut|unregister',
    ]);
  });

  it('keeps the key press in the window when the desktop refuses the combination, and releases nothing', async () => {
    const refused = Promise.reject(new Error('hotkey `Control+Alt+F4`: already registered'));
    const { entry, commands } = shell(refused);
    const stop = vi.fn();
    const target = new EventTarget();
    const hotkey = holdStopHotkey(stop, target, entry);
    target.dispatchEvent(keyDown({ key: 'F4', ctrlKey: true, altKey: true }));
    expect(stop).toHaveBeenCalledOnce();
    await hotkey.release();
    expect(commands()).toEqual(['plugin:global-shortcut|register']);
  });
});

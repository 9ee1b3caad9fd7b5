import type { NativeEntry } from '../../services/shellEntry';

/** The combination that stops sharing this screen, wherever the keyboard focus is. */
export const stopAccelerator = 'Control+Alt+F4';

/** Where key presses in the window arrive. */
export type KeyTarget = Pick<Window, 'addEventListener' | 'removeEventListener'>;

/** A hotkey held while a session is shared; `release` lets the combination go again. */
export interface StopHotkey {
  /** Resolves once the combination no longer reaches this application. */
  release(): Promise<void>;
}

/** Whether a hotkey event is the combination going down. */
function isPress(payload: unknown): boolean {
  return (
    typeof payload === 'object' &&
    payload !== null &&
    (payload as { readonly state?: unknown }).state === 'Pressed'
  );
}

/**
 * Runs `stop` on Control+Alt+F4: pressed in the window, and in the desktop shell (`entry`)
 * anywhere on the desktop through a system-wide hotkey. A refused registration leaves the
 * window's own key press.
 */
export function holdStopHotkey(
  stop: () => void,
  target: KeyTarget,
  entry: NativeEntry | undefined,
): StopHotkey {
  let held = true;
  const pressed = (event: KeyboardEvent) => {
    if (event.ctrlKey && event.altKey && event.key === 'F4') {
      event.preventDefault();
      stop();
    }
  };
  target.addEventListener('keydown', pressed);

  // The channel stays known to the page for good, so it goes quiet once the hotkey is released.
  const channel =
    entry === undefined
      ? undefined
      : new entry.Channel((payload) => {
          if (held && isPress(payload)) stop();
        });
  const registration: Promise<boolean> =
    entry === undefined
      ? Promise.resolve(false)
      : entry
          .invoke('plugin:global-shortcut|register', {
            shortcuts: [stopAccelerator],
            handler: channel,
          })
          .then(
            () => true,
            () => false,
          );

  return {
    async release() {
      held = false;
      target.removeEventListener('keydown', pressed);
      // An answer still on its way could otherwise leave the combination taken.
      if (entry === undefined || !(await registration)) return;
      await entry
        .invoke('plugin:global-shortcut|unregister', { shortcuts: [stopAccelerator] })
        .catch(() => undefined);
    },
  };
}

import type { InputEvent } from './inputEvent';
import type { NativeEntry } from './shellEntry';

/** The native abilities the interface uses; in a browser each does nothing. */
export interface NativeBridge {
  /** Lets remote input act for the next 30 s; fails as the native side fails. */
  grantInput(mouse: boolean, keyboard: boolean): Promise<void>;
  revokeInput(): Promise<void>;
  /** Never fails: an event the native side refuses is simply not applied. */
  applyInput(event: InputEvent): Promise<void>;
  /** Shows, restores and focuses the window; each step runs even when the one before failed. */
  bringToFront(): Promise<void>;
  keepOnTop(on: boolean): Promise<void>;
}

/** The native side fails with a short text; the interface shows failures through `Error`s. */
function asError(failure: unknown): Error {
  return failure instanceof Error ? failure : new Error(String(failure));
}

const nothing = () => Promise.resolve();

const browserBridge: NativeBridge = {
  grantInput: nothing,
  revokeInput: nothing,
  applyInput: nothing,
  bringToFront: nothing,
  keepOnTop: nothing,
};

export function createNativeBridge(
  entry: Pick<NativeEntry, 'windowLabel' | 'invoke'> | undefined,
): NativeBridge {
  if (entry === undefined) return browserBridge;
  const { invoke, windowLabel } = entry;

  async function call(command: string, args?: Record<string, unknown>): Promise<void> {
    try {
      await invoke(command, args);
    } catch (failure) {
      throw asError(failure);
    }
  }
  const onWindow = (operation: string, args: Record<string, unknown> = {}) =>
    call(`plugin:window|${operation}`, { label: windowLabel, ...args });

  return {
    grantInput: (mouse, keyboard) => call('grant_input', { mouse, keyboard }),
    revokeInput: () => call('revoke_input'),
    async applyInput(event) {
      await call('apply_input', { event }).catch(() => undefined);
    },
    async bringToFront() {
      for (const operation of ['show', 'unminimize', 'set_focus']) {
        await onWindow(operation).catch(() => undefined);
      }
    },
    async keepOnTop(on) {
      if (on) {
        await onWindow('unminimize');
        await onWindow('set_focus');
      }
      await onWindow('set_always_on_top', { value: on });
    },
  };
}

/** Sends one command to the native side; resolves with its JSON result or rejects with its error. */
export type NativeInvoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

/**
 * A channel of the page that native code delivers events on, such as a hotkey's presses; it is
 * handed over as a command argument and receives from then on.
 */
export interface NativeChannel {
  onmessage: (payload: unknown) => void;
}

/** What the desktop shell puts on the page before any script of the interface runs. */
export interface NativeEntry {
  /** The label of the window that hosts the interface; window operations name it. */
  readonly windowLabel: string;
  readonly invoke: NativeInvoke;
  /** Makes a channel that calls `onmessage` with each event native code delivers on it. */
  readonly Channel: new (onmessage?: (payload: unknown) => void) => NativeChannel;
}

/** Where the page runs, as the shell's marks tell it. */
export interface ShellPresence {
  /** Whether the interface runs inside the desktop shell. */
  readonly isShell: boolean;
  /** The shell's command entry point, or `undefined` in a browser. */
  readonly nativeEntry: NativeEntry | undefined;
}

interface ShellMarks {
  readonly __CORVANE_SHELL__?: unknown;
  readonly __CORVANE__?: NativeEntry;
}

/**
 * Reads the marks the shell leaves on `scope`, the page's global scope. Only the flag's own value
 * `true` counts, and the entry point is taken only with it. The application reads them once, as
 * it starts; they never change afterwards.
 */
export function readShellEntry(scope: object): ShellPresence {
  const marks = scope as ShellMarks;
  const isShell = marks.__CORVANE_SHELL__ === true;
  return { isShell, nativeEntry: isShell ? marks.__CORVANE__ : undefined };
}

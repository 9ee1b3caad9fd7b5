/** Sends one command to the native side; resolves with its JSON result or rejects with its error. */
export type NativeInvoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

/** What the desktop shell puts on the page before any script of the interface runs. */
export interface NativeEntry {
  /** The label of the window that hosts the interface; window operations name it. */
  readonly windowLabel: string;
  readonly invoke: NativeInvoke;
}

interface ShellMarks {
  readonly __CORVANE_SHELL__?: unknown;
  readonly __CORVANE__?: NativeEntry;
}

const marks = globalThis as ShellMarks;

/** Whether the interface runs inside the desktop shell; read once, it never changes. */
export const isShell: boolean = marks.__CORVANE_SHELL__ === true;

/** The shell's command entry point, or `undefined` in a browser. */
export const nativeEntry: NativeEntry | undefined = isShell ? marks.__CORVANE__ : undefined;

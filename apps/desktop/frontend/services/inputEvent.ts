/**
 * One remote input action, as the viewer sends it on the control channel and the host passes it
 * to the native side: positions are fractions of the shared picture, buttons are numbered as the
 * web platform numbers them, keys are the web platform's key values.
 */
export type InputEvent =
  | { type: 'move'; x: number; y: number }
  | { type: 'button'; button: number; down: boolean }
  | { type: 'wheel'; delta: number }
  | { type: 'key'; key: string; down: boolean };

import { describe, expect, it, vi, type Mock } from 'vitest';
import type { InputEvent } from './inputEvent';
import { createNativeBridge, type NativeBridge } from './nativeBridge';
import type { NativeInvoke } from './shellEntry';

type Operation = [string, (bridge: NativeBridge) => Promise<void>];

const keyDown: InputEvent = { type: 'key', key: 'Enter', down: true };

const operations: Operation[] = [
  ['grantInput', (bridge) => bridge.grantInput(true, false)],
  ['revokeInput', (bridge) => bridge.revokeInput()],
  ['applyInput', (bridge) => bridge.applyInput(keyDown)],
  ['bringToFront', (bridge) => bridge.bringToFront()],
  ['keepOnTop', (bridge) => bridge.keepOnTop(true)],
];

/**
 * The shell's entry point for the window labelled "main", answering null; a test makes commands
 * fail as the native side does, with a plain text as a rule.
 */
function shell() {
  const invoke = vi.fn<NativeInvoke>().mockResolvedValue(null);
  return { bridge: createNativeBridge({ windowLabel: 'main', invoke }), invoke };
}

const main = { label: 'main' };

describe('createNativeBridge in a browser', () => {
  it.each(operations)('%s resolves and does nothing', async (_, operate) => {
    await expect(operate(createNativeBridge(undefined))).resolves.toBeUndefined();
  });
});

describe('createNativeBridge in the shell', () => {
  it.each<[string, (bridge: NativeBridge) => Promise<void>, unknown[][]]>([
    [
      'grantInput',
      (bridge) => bridge.grantInput(false, true),
      [['grant_input', { mouse: false, keyboard: true }]],
    ],
    ['revokeInput', (bridge) => bridge.revokeInput(), [['revoke_input', undefined]]],
    ['applyInput', (bridge) => bridge.applyInput(keyDown), [['apply_input', { event: keyDown }]]],
    [
      'bringToFront',
      (bridge) => bridge.bringToFront(),
      [
        ['plugin:window|show', main],
        ['plugin:window|unminimize', main],
        ['plugin:window|set_focus', main],
      ],
    ],
    [
      'keepOnTop(true)',
      (bridge) => bridge.keepOnTop(true),
      [
        ['plugin:window|unminimize', main],
        ['plugin:window|set_focus', main],
        ['plugin:window|set_always_on_top', { label: 'main', value: true }],
      ],
    ],
    [
      'keepOnTop(false)',
      (bridge) => bridge.keepOnTop(false),
      [['plugin:window|set_always_on_top', { label: 'main', value: false }]],
    ],
  ])('%s sends its commands in order', async (_, operate, commands) => {
    const { bridge, invoke } = shell();

    await expect(operate(bridge)).resolves.toBeUndefined();

    expect(invoke.mock.calls).toEqual(commands);
  });

  it.each<[string, (bridge: NativeBridge) => Promise<void>]>([
    ['grantInput', (bridge) => bridge.grantInput(true, true)],
    ['revokeInput', (bridge) => bridge.revokeInput()],
    ['keepOnTop(true)', (bridge) => bridge.keepOnTop(true)],
    ['keepOnTop(false)', (bridge) => bridge.keepOnTop(false)],
  ])("%s fails with the native side's text", async (_, operate) => {
    const { bridge, invoke } = shell();
    invoke.mockRejectedValue('not permitted');

    await expect(operate(bridge)).rejects.toEqual(new Error('not permitted'));
  });

  it('passes an Error from the native side on as it is', async () => {
    const failure = new TypeError('bridge closed');
    const { bridge, invoke } = shell();
    invoke.mockRejectedValue(failure);

    await expect(bridge.grantInput(true, true)).rejects.toBe(failure);
  });

  it('does not set the window on top when bringing it up fails', async () => {
    const { bridge, invoke } = shell();
    invoke.mockRejectedValueOnce('window is gone');

    await expect(bridge.keepOnTop(true)).rejects.toThrow('window is gone');
    expect(invoke).toHaveBeenCalledOnce();
  });

  it('applyInput resolves when the native side refuses the event', async () => {
    const { bridge, invoke } = shell();
    invoke.mockRejectedValue('not permitted');

    await expect(bridge.applyInput(keyDown)).resolves.toBeUndefined();
    expect(invoke).toHaveBeenCalledOnce();
  });

  it.each<[string, (invoke: Mock<NativeInvoke>) => void]>([
    ['showing the window fails', (invoke) => invoke.mockRejectedValueOnce('hidden')],
    ['every step fails', (invoke) => invoke.mockRejectedValue('not permitted')],
  ])('bringToFront still takes every step when %s', async (_, fail) => {
    const { bridge, invoke } = shell();
    fail(invoke);

    await expect(bridge.bringToFront()).resolves.toBeUndefined();

    expect(invoke.mock.calls.map(([command]) => command)).toEqual([
      'plugin:window|show',
      'plugin:window|unminimize',
      'plugin:window|set_focus',
    ]);
  });
});

import { describe, expect, it } from 'vitest';
import { readShellEntry, type NativeEntry } from './shellEntry';

const entry: NativeEntry = {
  windowLabel: 'main',
  invoke: () => Promise.resolve(null),
  Channel: class {
    onmessage = () => undefined;
  },
};

describe('readShellEntry', () => {
  it.each([
    { page: 'a browser page without marks', scope: {}, isShell: false, nativeEntry: undefined },
    {
      page: 'the shell with its entry point',
      scope: { __CORVANE_SHELL__: true, __CORVANE__: entry },
      isShell: true,
      nativeEntry: entry,
    },
    {
      page: 'an entry point without the flag',
      scope: { __CORVANE__: entry },
      isShell: false,
      nativeEntry: undefined,
    },
    {
      page: 'a flag that is only true-like',
      scope: { __CORVANE_SHELL__: 'true', __CORVANE__: entry },
      isShell: false,
      nativeEntry: undefined,
    },
    {
      page: 'the flag without an entry point',
      scope: { __CORVANE_SHELL__: true },
      isShell: true,
      nativeEntry: undefined,
    },
  ])('reads $page', ({ scope, isShell, nativeEntry }) => {
    expect(readShellEntry(scope)).toEqual({ isShell, nativeEntry });
  });
});

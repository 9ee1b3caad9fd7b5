import { describe, expect, it } from 'vitest';
import { allowsControl, hasPermission, joinPermissions, type Permission } from './permissions';

describe('hasPermission', () => {
  it.each<[string, Permission, boolean]>([
    ['ScreenView, Mouse, Keyboard', 'Mouse', true],
    ['ScreenView,Keyboard', 'Keyboard', true],
    ['  Clipboard  ', 'Clipboard', true],
    ['ScreenView', 'ScreenView', true],
    ['screenview', 'ScreenView', false],
    ['None', 'Mouse', false],
    ['', 'ScreenView', false],
    ['ScreenViewOnly, Keyboard', 'ScreenView', false],
    ['Mouse Keyboard', 'Keyboard', false],
  ])('%j names %s: %s', (list, name, expected) => {
    expect(hasPermission(list, name)).toBe(expected);
  });
});

describe('allowsControl', () => {
  it.each<[string, boolean]>([
    ['ScreenView, Mouse, Keyboard', true],
    ['ScreenView, Mouse', true],
    ['ScreenView, Keyboard', true],
    ['ScreenView, FileTransfer, Clipboard, Audio, Recording', false],
    ['None', false],
  ])('%j: %s', (list, expected) => {
    expect(allowsControl(list)).toBe(expected);
  });
});

describe('joinPermissions', () => {
  it.each<[Permission[], string]>([
    [['ScreenView', 'Mouse', 'Keyboard'], 'ScreenView, Mouse, Keyboard'],
    [['Recording'], 'Recording'],
    [[], ''],
  ])('joins %j as %j', (names, expected) => {
    const joined = joinPermissions(names);

    expect(joined).toBe(expected);
    for (const name of names) expect(hasPermission(joined, name)).toBe(true);
  });
});

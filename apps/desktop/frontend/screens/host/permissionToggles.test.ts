import { describe, expect, it } from 'vitest';
import { listToToggles, noToggles, togglesToList, type ConsentToggles } from './permissionToggles';

const everything = 'ScreenView, Mouse, Keyboard, FileTransfer, Clipboard, Audio, Recording';
const allOn: ConsentToggles = {
  control: true,
  files: true,
  clipboard: true,
  sound: true,
  recording: true,
};

describe('togglesToList', () => {
  it.each<[string, ConsentToggles, string, string]>([
    ['nothing on', noToggles, everything, 'ScreenView'],
    ['everything on', allOn, everything, everything],
    ['only files', { ...noToggles, files: true }, everything, 'ScreenView, FileTransfer'],
    [
      'control, asked with the mouse alone',
      { ...noToggles, control: true },
      'ScreenView, Mouse',
      'ScreenView, Mouse',
    ],
    [
      'control, asked with the keyboard alone',
      { ...noToggles, control: true },
      'Keyboard',
      'ScreenView, Keyboard',
    ],
    ['everything on, little asked', allOn, 'ScreenView, Clipboard', 'ScreenView, Clipboard'],
    ['everything on, nothing asked', allOn, 'None', 'ScreenView'],
  ])('with %s gives what was asked for and nothing else', (_case, toggles, requested, list) => {
    expect(togglesToList(toggles, requested)).toBe(list);
  });
});

describe('listToToggles', () => {
  it.each<[string, ConsentToggles]>([
    ['', noToggles],
    ['None', noToggles],
    ['ScreenView, Keyboard', { ...noToggles, control: true }],
    ['Mouse', { ...noToggles, control: true }],
    [everything, allOn],
    // Names are matched whole, after trimming.
    [' FileTransfer ,Audio', { ...noToggles, files: true, sound: true }],
    ['Clipboards, Recordings, MouseWheel', noToggles],
  ])('reads "%s"', (list, toggles) => {
    expect(listToToggles(list)).toEqual(toggles);
  });
});

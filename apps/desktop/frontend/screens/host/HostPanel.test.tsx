import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LinkStats } from '../../session/peerLink';
import { everything, fakeHostSession } from './fakeHosting';
import type { HostedSession } from './hostControl';
import { HostPanel, type HostPanelProps } from './HostPanel';
import { PermissionToggleTable } from './permissionToggles';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

interface Shared {
  requested?: string;
  granted?: string;
  hasSound?: boolean;
  wholeScreen?: boolean;
  isShell?: boolean;
}

/** Draws the bar for a session shared with Ada; the callbacks are spies. */
function drawPanel({
  requested = everything,
  granted = 'ScreenView',
  hasSound = true,
  wholeScreen = true,
  isShell = true,
}: Shared = {}) {
  const { handle, viewer } = fakeHostSession({ hasSound, wholeScreen });
  const active: HostedSession = {
    id: 's-1',
    who: 'Ada Helper (987654321)',
    requested,
    granted,
    handle,
  };
  const props = {
    active,
    isShell,
    onChange: vi.fn(),
    onStop: vi.fn(),
    onBlock: vi.fn(),
  } satisfies HostPanelProps;
  const drawn = render(<HostPanel {...props} />);
  const panel = screen.getByRole('region', { name: 'Shared session' });
  return { ...props, ...drawn, handle, viewer, panel };
}

const labels = PermissionToggleTable.map(({ panelLabel }) => panelLabel);

/** Each box of the bar, in table order. */
function boxes(): HTMLInputElement[] {
  return labels.map((name) => screen.getByRole<HTMLInputElement>('checkbox', { name }));
}

const noControl = 'Control works only in the Corvane Windows app.';
const notWholeScreen = 'For control, share the entire screen, not one window.';

describe('HostPanel', () => {
  it('says who the screen is shared with', () => {
    const { panel } = drawPanel();

    expect(
      within(panel).getByText('Your screen is being shared with Ada Helper (987654321)'),
    ).toBeDefined();
  });

  // Each list runs in table order: Control, Files, Clipboard, Sound, Recording.
  it.each([
    {
      case: 'everything asked, only files granted',
      shared: { granted: 'ScreenView, FileTransfer' },
      checked: [false, true, false, false, false],
      disabled: [false, false, false, false, false],
    },
    {
      case: 'everything granted, a screen without sound',
      shared: { granted: everything, hasSound: false },
      checked: [true, true, true, true, true],
      disabled: [false, false, false, true, false],
    },
    {
      case: 'sound and recording asked, both granted',
      shared: {
        requested: 'ScreenView, Audio, Recording',
        granted: 'ScreenView, Audio, Recording',
      },
      checked: [false, false, false, true, true],
      disabled: [true, true, true, false, false],
    },
    {
      case: 'the keyboard alone asked and granted',
      shared: { requested: 'ScreenView, Keyboard', granted: 'ScreenView, Keyboard' },
      checked: [true, false, false, false, false],
      disabled: [true, true, true, true, true],
    },
  ])('boxes for $case', ({ shared, checked, disabled }) => {
    drawPanel(shared);

    expect(boxes().map((box) => box.checked)).toEqual(checked);
    expect(boxes().map((box) => box.disabled)).toEqual(disabled);
  });

  it.each([
    { label: 'Control', toggle: 'control', on: true },
    { label: 'Files', toggle: 'files', on: false },
    { label: 'Recording', toggle: 'recording', on: true },
  ])('a click on $label asks to set $toggle to $on', ({ label, toggle, on }) => {
    const { onChange } = drawPanel({ granted: 'ScreenView, FileTransfer' });

    fireEvent.click(screen.getByRole('checkbox', { name: label }));

    expect(onChange).toHaveBeenCalledExactlyOnceWith(toggle, on);
  });

  it.each([
    { granted: 'ScreenView', buttons: [] },
    { granted: 'ScreenView, FileTransfer', buttons: ['Send file'] },
    { granted: 'ScreenView, Clipboard', buttons: ['Send clipboard'] },
    { granted: 'ScreenView, FileTransfer, Clipboard', buttons: ['Send file', 'Send clipboard'] },
  ])('offers $buttons when "$granted" is granted', ({ granted, buttons }) => {
    const { panel } = drawPanel({ granted });

    const names = within(panel)
      .getAllByRole('button')
      .map((button) => button.textContent)
      .filter((name) => name === 'Send file' || name === 'Send clipboard');
    expect(names).toEqual(buttons);
  });

  it('sends the clipboard through the extras channel', () => {
    const { handle } = drawPanel({ granted: 'ScreenView, Clipboard' });
    const send = vi.spyOn(handle.extras, 'sendClipboard');

    fireEvent.click(screen.getByRole('button', { name: 'Send clipboard' }));

    expect(send).toHaveBeenCalledOnce();
  });

  it.each([
    { button: 'Disconnect', callback: 'onStop', title: 'Ctrl+Alt+F4' },
    { button: 'Block', callback: 'onBlock', title: null },
  ] as const)('"$button" calls $callback alone', ({ button, callback, title }) => {
    const props = drawPanel();

    const pressed = screen.getByRole('button', { name: button });
    expect(pressed.getAttribute('title')).toBe(title);
    fireEvent.click(pressed);
    for (const each of ['onStop', 'onBlock'] as const) {
      expect(props[each]).toHaveBeenCalledTimes(each === callback ? 1 : 0);
    }
  });

  it.each([
    { control: true, isShell: false, wholeScreen: true, warning: noControl },
    { control: true, isShell: false, wholeScreen: false, warning: noControl },
    { control: true, isShell: true, wholeScreen: false, warning: notWholeScreen },
    { control: true, isShell: true, wholeScreen: true, warning: null },
    { control: false, isShell: false, wholeScreen: false, warning: null },
  ])(
    'control $control in the shell $isShell over a whole screen $wholeScreen warns "$warning"',
    ({ control, isShell, wholeScreen, warning }) => {
      drawPanel({ granted: control ? 'ScreenView, Mouse' : 'ScreenView', isShell, wholeScreen });

      const shown = [noControl, notWholeScreen].filter((text) => screen.queryByText(text));
      expect(shown).toEqual(warning === null ? [] : [warning]);
    },
  );

  it('shows the viewer recording, and the clipboard card beside the bar', async () => {
    const { panel, viewer } = drawPanel({ granted: everything });

    await act(async () => {
      viewer({ t: 'rec', on: true });
      viewer({ t: 'clip', text: 'hello' });
      await Promise.resolve();
    });

    expect(within(panel).getByText('● They are recording')).toBeDefined();
    const card = screen.getByRole('region', { name: 'Clipboard' });
    expect(panel.contains(card)).toBe(false);
    expect(within(card).getByText('hello')).toBeDefined();
  });

  describe('statistics line', () => {
    beforeEach(() => {
      vi.useFakeTimers();
    });

    const line = (panel: HTMLElement) =>
      panel.querySelector('.host-panel__stats')?.textContent ?? null;

    async function tick(ms: number) {
      await act(async () => {
        await vi.advanceTimersByTimeAsync(ms);
      });
    }

    it.each<[LinkStats, string]>([
      [{ kbps: 512, rttMs: 12 }, '512 Kbps, 12 ms'],
      [{ kbps: 512, rttMs: null }, '512 Kbps'],
    ])('reads %o every 2 s as "%s"', async (stats, text) => {
      const { panel, handle } = drawPanel();
      handle.stats.mockResolvedValue(stats);

      expect(line(panel)).toBe('connecting');
      await tick(1_999);
      expect([line(panel), handle.stats.mock.calls.length]).toEqual(['connecting', 0]);
      await tick(1);
      expect(line(panel)).toBe(text);
      await tick(2_000);
      expect(handle.stats).toHaveBeenCalledTimes(2);
    });

    it('keeps the last figures when a reading fails', async () => {
      const { panel, handle } = drawPanel();
      handle.stats.mockRejectedValueOnce(new Error('closed'));

      await tick(2_000);
      expect(line(panel)).toBe('connecting');
      handle.stats.mockResolvedValueOnce({ kbps: 80, rttMs: 3 });
      await tick(2_000);
      expect(line(panel)).toBe('80 Kbps, 3 ms');
      handle.stats.mockRejectedValueOnce(new Error('closed'));
      await tick(2_000);
      expect(line(panel)).toBe('80 Kbps, 3 ms');
    });

    it('stops reading once the bar is gone', async () => {
      const { handle, unmount } = drawPanel();
      handle.stats.mockResolvedValue({ kbps: 1, rttMs: null });
      await tick(2_000);

      unmount();
      await tick(10_000);

      expect(handle.stats).toHaveBeenCalledOnce();
    });
  });
});

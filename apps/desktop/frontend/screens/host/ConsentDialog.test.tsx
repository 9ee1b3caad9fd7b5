import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Session } from '../../services/records';
import { ConsentDialog, type ConsentDialogProps } from './ConsentDialog';
import { everything, incomingRequest } from './fakeHosting';
import { noToggles, PermissionToggleTable, type ConsentToggles } from './permissionToggles';

afterEach(cleanup);

/** Draws the dialog for `request`; the callbacks are spies. */
function drawDialog(
  request: Session,
  change: Partial<Pick<ConsentDialogProps, 'toggles' | 'message' | 'accepting'>> = {},
) {
  const props = {
    request,
    toggles: noToggles,
    message: '',
    accepting: false,
    onToggle: vi.fn(),
    onAccept: vi.fn(),
    onDecline: vi.fn(),
    onBlock: vi.fn(),
    ...change,
  } satisfies ConsentDialogProps;
  render(<ConsentDialog {...props} />);
  return { ...props, dialog: screen.getByRole('alertdialog', { name: 'Incoming connection' }) };
}

/** The names of the switches the person can set, in the order shown. */
function switchNames(): string[] {
  return screen
    .queryAllByRole('checkbox')
    .filter((box) => !(box as HTMLInputElement).disabled)
    .map((box) => box.closest('label')?.textContent.trim() ?? '');
}

const viewOnlyNote = 'They asked to view only, so control cannot be given in this session.';
const enrolledLine = 'You enrolled this account for access to this computer.';

describe('ConsentDialog', () => {
  it('is a modal question named by its title, with its parts in reading order', () => {
    const { dialog } = drawDialog(incomingRequest({ requested: 'ScreenView, Mouse' }));

    expect(dialog.getAttribute('aria-modal')).toBe('true');
    const text = dialog.textContent;
    const order = [
      'Incoming connection',
      'Ada Helper · ada@example.com',
      'From Corvane ID',
      'Allow this person to:',
      'View my screen',
      'Control mouse and keyboard',
      'Only accept if you started this support request or know this person. Corvane staff will never call you unexpectedly.',
      'Decline',
      'Accept',
      'After Accept you choose which screen to share.',
      'Block this person (they cannot ask again)',
    ].map((part) => text.indexOf(part));
    expect(order).not.toContain(-1);
    expect(order).toEqual([...order].sort((a, b) => a - b));
  });

  it.each([
    {
      who: 'a guest',
      change: { isGuest: true, email: '' },
      line: 'Guest, not signed in',
      guestStyle: true,
    },
    { who: 'an account', change: {}, line: 'Ada Helper · ada@example.com', guestStyle: false },
  ])('names $who as "$line"', ({ change, line, guestStyle }) => {
    drawDialog(incomingRequest(change));

    const shown = screen.getByText(line);
    expect(shown.classList.contains('consent-dialog__who--guest')).toBe(guestStyle);
    expect(screen.queryByText(/ada@example\.com/) === null).toBe(guestStyle);
  });

  it.each([
    { change: { viewerPublicId: '987654321', viewerDeviceName: 'Office PC' }, id: '987 654 321' },
    { change: { viewerPublicId: '', viewerDeviceName: '' }, id: null },
  ])('shows the asking computer only when it is known: $change', ({ change, id }) => {
    drawDialog(incomingRequest(change));

    if (id === null) {
      expect(screen.queryByText('From Corvane ID')).toBeNull();
    } else {
      expect(screen.getByText('From Corvane ID')).toBeDefined();
      expect(screen.getByText(id).classList.contains('machine-text')).toBe(true);
      expect(screen.getByText('Office PC')).toBeDefined();
    }
  });

  it.each([
    {
      requested: everything,
      shown: PermissionToggleTable.map(({ consentLabel }) => consentLabel),
      viewOnly: false,
    },
    {
      requested: 'ScreenView, Audio, FileTransfer',
      shown: ['Send and receive files', "Hear this computer's sound"],
      viewOnly: true,
    },
    { requested: 'ScreenView, Mouse', shown: ['Control mouse and keyboard'], viewOnly: false },
    { requested: 'ScreenView, Keyboard', shown: [], viewOnly: true },
    { requested: 'ScreenView', shown: [], viewOnly: true },
  ])('offers only what "$requested" asks for, in table order', ({ requested, shown, viewOnly }) => {
    drawDialog(incomingRequest({ requested }));

    const screenBox = screen.getByRole<HTMLInputElement>('checkbox', { name: 'View my screen' });
    expect([screenBox.checked, screenBox.disabled]).toEqual([true, true]);
    expect(switchNames()).toEqual(shown);
    expect(screen.queryByText(viewOnlyNote) !== null).toBe(viewOnly);
  });

  it.each(PermissionToggleTable)(
    'binds "$consentLabel" to the $toggle switch',
    ({ toggle, consentLabel }) => {
      const toggles: ConsentToggles = { ...noToggles, [toggle]: true };
      const { onToggle } = drawDialog(incomingRequest(), { toggles });

      const boxes = PermissionToggleTable.map(
        ({ consentLabel: label }) =>
          screen.getByRole<HTMLInputElement>('checkbox', { name: label }).checked,
      );
      expect(boxes).toEqual(PermissionToggleTable.map((row) => row.toggle === toggle));
      fireEvent.click(screen.getByRole('checkbox', { name: consentLabel }));
      expect(onToggle).toHaveBeenCalledExactlyOnceWith(toggle, false);
    },
  );

  it('asks nothing more of an enrolled account, whatever it asked for', () => {
    drawDialog(incomingRequest({ requested: 'ScreenView, Audio', granted: 'ScreenView, Audio' }));

    expect(screen.getByText(enrolledLine)).toBeDefined();
    expect(screen.queryAllByRole('checkbox')).toEqual([]);
    expect(screen.queryByText('Allow this person to:')).toBeNull();
    expect(screen.queryByText(viewOnlyNote)).toBeNull();
  });

  it.each([{ granted: 'None' }, { granted: '' }])(
    'asks for permissions when granted is "$granted"',
    ({ granted }) => {
      drawDialog(incomingRequest({ granted }));

      expect(screen.queryByText(enrolledLine)).toBeNull();
      expect(switchNames()).toHaveLength(PermissionToggleTable.length);
    },
  );

  it.each([
    { accepting: false, disabled: false, busy: 'false' },
    { accepting: true, disabled: true, busy: 'true' },
  ])('Accept while accepting is $accepting', ({ accepting, disabled, busy }) => {
    const { onAccept } = drawDialog(incomingRequest(), { accepting });

    const accept = screen.getByRole<HTMLButtonElement>('button', { name: 'Accept' });
    expect([accept.disabled, accept.getAttribute('aria-busy')]).toEqual([disabled, busy]);
    fireEvent.click(accept);
    expect(onAccept).toHaveBeenCalledTimes(disabled ? 0 : 1);
  });

  it.each([
    { button: 'Decline', callback: 'onDecline' },
    { button: 'Accept', callback: 'onAccept' },
    { button: 'Block this person (they cannot ask again)', callback: 'onBlock' },
  ] as const)('"$button" calls $callback alone', ({ button, callback }) => {
    const props = drawDialog(incomingRequest());

    fireEvent.click(screen.getByRole('button', { name: button }));
    for (const each of ['onDecline', 'onAccept', 'onBlock'] as const) {
      expect(props[each]).toHaveBeenCalledTimes(each === callback ? 1 : 0);
    }
  });

  it.each([
    { message: '', alert: null },
    { message: 'Permission denied', alert: 'Permission denied' },
  ])('shows the status message "$message" as an alert', ({ message, alert }) => {
    const { dialog } = drawDialog(incomingRequest(), { message });

    expect(within(dialog).queryByRole('alert')?.textContent ?? null).toBe(alert);
  });

  describe('keyboard', () => {
    const first = () => screen.getByRole('checkbox', { name: 'Control mouse and keyboard' });
    const last = () =>
      screen.getByRole('button', { name: 'Block this person (they cannot ask again)' });

    it('starts on Accept', () => {
      drawDialog(incomingRequest());

      expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Accept' }));
    });

    it.each([
      { from: 'the last control', start: last, shiftKey: false, to: first },
      { from: 'the first control', start: first, shiftKey: true, to: last },
      { from: 'the page body', start: () => document.body, shiftKey: false, to: first },
      { from: 'the page body', start: () => document.body, shiftKey: true, to: last },
    ])('keeps Tab inside, from $from (shift $shiftKey)', ({ start, shiftKey, to }) => {
      drawDialog(incomingRequest());
      const from = start();
      from.focus();
      if (from === document.body) (document.activeElement as HTMLElement | null)?.blur();

      fireEvent.keyDown(from, { key: 'Tab', shiftKey });

      expect(document.activeElement).toBe(to());
    });

    it('does nothing on Escape, and lets nothing beneath take it', () => {
      const beneath = vi.fn();
      document.addEventListener('keydown', beneath);
      const props = drawDialog(incomingRequest());

      fireEvent.keyDown(screen.getByRole('button', { name: 'Accept' }), { key: 'Escape' });

      document.removeEventListener('keydown', beneath);
      expect(beneath).not.toHaveBeenCalled();
      const called = [props.onDecline, props.onAccept, props.onBlock, props.onToggle].map(
        (spy) => spy.mock.calls.length,
      );
      expect(called).toEqual([0, 0, 0, 0]);
      expect(screen.getByRole('alertdialog')).toBeDefined();
    });
  });
});

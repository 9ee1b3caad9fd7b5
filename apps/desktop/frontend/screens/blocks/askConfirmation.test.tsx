import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, screen } from '@testing-library/react';
import { askConfirmation } from './askConfirmation';

/** Asks to remove a device and runs `remove` only on yes; `asked` ends once it has answered. */
async function askToRemove(remove: () => void) {
  let asked: Promise<void> = Promise.resolve();
  await act(async () => {
    asked = (async () => {
      const yes = await askConfirmation({
        title: 'Remove device',
        message: 'The device can no longer be reached.',
        confirmLabel: 'Remove',
        danger: true,
      });
      if (yes) remove();
    })();
    await Promise.resolve();
  });
  return { asked };
}

describe('askConfirmation', () => {
  afterEach(() => {
    document.body.replaceChildren();
  });

  it('stands in a layer of its own with focus on the confirm button', async () => {
    await askToRemove(() => undefined);

    const prompt = screen.getByRole('alertdialog', { name: 'Remove device' });
    const confirm = screen.getByRole('button', { name: 'Remove' });
    expect(prompt.closest('.confirm-layer')?.parentElement).toBe(document.body);
    expect(prompt.getAttribute('aria-modal')).toBe('true');
    expect(prompt.getAttribute('aria-describedby')).toBe(
      screen.getByText('The device can no longer be reached.').id,
    );
    expect(document.activeElement).toBe(confirm);
    expect(confirm.classList).toContain('button--danger');
  });

  it.each([
    {
      answer: 'Escape on the prompt',
      give: () =>
        fireEvent.keyDown(screen.getByRole('button', { name: 'Remove' }), { key: 'Escape' }),
      removed: false,
    },
    {
      answer: 'Escape with focus outside it',
      give: () => fireEvent.keyDown(document.body, { key: 'Escape' }),
      removed: false,
    },
    {
      answer: 'Cancel',
      give: () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' })),
      removed: false,
    },
    {
      answer: 'the confirm button',
      give: () => fireEvent.click(screen.getByRole('button', { name: 'Remove' })),
      removed: true,
    },
  ])('on $answer runs the action: $removed, and goes away', async ({ give, removed }) => {
    const remove = vi.fn();
    const { asked } = await askToRemove(remove);

    act(() => {
      give();
    });
    await act(() => asked);

    expect(remove).toHaveBeenCalledTimes(removed ? 1 : 0);
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(document.querySelector('.confirm-layer')).toBeNull();
  });

  it('keeps Tab moving between its two buttons', async () => {
    await askToRemove(() => undefined);
    const cancel = screen.getByRole('button', { name: 'Cancel' });
    const confirm = screen.getByRole('button', { name: 'Remove' });

    const visited = [true, false, false].map((shift) => {
      fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Tab', shiftKey: shift });
      return document.activeElement;
    });

    expect(visited).toEqual([cancel, confirm, cancel]);
  });
});

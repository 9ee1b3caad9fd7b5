import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createRef } from 'react';
import { DialogFrame } from './DialogFrame';

describe('DialogFrame', () => {
  afterEach(cleanup);

  it.each([
    {
      named: 'by its label',
      frame: (
        <DialogFrame label="Rename device">
          <p>Content</p>
        </DialogFrame>
      ),
      role: 'dialog',
    },
    {
      named: 'by a heading inside it',
      frame: (
        <DialogFrame role="alertdialog" labelledBy="heading">
          <h2 id="heading">Rename device</h2>
        </DialogFrame>
      ),
      role: 'alertdialog',
    },
  ])('stands as a modal $role named $named', ({ frame, role }) => {
    render(frame);

    const box = screen.getByRole(role, { name: 'Rename device' });
    expect(box.getAttribute('aria-modal')).toBe('true');
    expect(box.parentElement?.className).toBe('dialog-frame');
  });

  it('is described by the text it names, and hands its owner the box, its keys and a layer class', () => {
    const box = createRef<HTMLDivElement>();
    const onKeyDown = vi.fn();
    render(
      <DialogFrame
        ref={box}
        label="Remove device"
        describedBy="message"
        className="own-layer"
        onKeyDown={onKeyDown}
      >
        <p id="message">The device can no longer be reached.</p>
        <button type="button">Remove</button>
      </DialogFrame>,
    );

    const dialog = screen.getByRole('dialog', { name: 'Remove device' });
    expect(dialog.getAttribute('aria-describedby')).toBe('message');
    expect(box.current).toBe(dialog);
    expect(dialog.parentElement?.className).toBe('dialog-frame own-layer');
    fireEvent.keyDown(screen.getByRole('button', { name: 'Remove' }), { key: 'Escape' });
    expect(onKeyDown).toHaveBeenCalledOnce();
  });
});

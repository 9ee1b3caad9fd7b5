import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FileChannel } from './fileChannel';
import { SendFileButton } from './SendFileButton';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function rendered() {
  const channel = new FileChannel(() => true);
  const sent = vi.spyOn(channel, 'send').mockImplementation(() => undefined);
  render(<SendFileButton channel={channel} />);
  const picker = screen.getByLabelText<HTMLInputElement>('File to send');
  return { sent, picker };
}

/** Chooses `file` in `picker` as the user would. */
function choose(picker: HTMLInputElement, file: File) {
  const selection = new DataTransfer();
  selection.items.add(file);
  picker.files = selection.files;
  fireEvent.change(picker);
}

describe('SendFileButton', () => {
  it('opens a hidden picker for one file', () => {
    const { picker } = rendered();
    const opened = vi.spyOn(picker, 'click');
    fireEvent.click(screen.getByRole('button', { name: 'Send file' }));
    expect(opened).toHaveBeenCalledOnce();
    expect(picker.type).toBe('file');
    expect(picker.multiple).toBe(false);
    expect(picker.hidden).toBe(true);
  });

  it('offers the chosen file, and clears the choice so the same file can be chosen again', () => {
    const { sent, picker } = rendered();
    const file = new File(['hello'], 'hello.txt');
    choose(picker, file);
    expect(sent).toHaveBeenCalledExactlyOnceWith(file);
    expect(picker.files?.length).toBe(0);
    expect(picker.value).toBe('');

    choose(picker, file);
    expect(sent).toHaveBeenCalledTimes(2);
  });

  it('offers nothing when the choice is dismissed', () => {
    const { sent, picker } = rendered();
    fireEvent.change(picker);
    expect(sent).not.toHaveBeenCalled();
  });
});

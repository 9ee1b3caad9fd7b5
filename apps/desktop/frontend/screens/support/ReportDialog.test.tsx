import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../services/apiClient';
import { apiClient } from '../../services/application';
import { settle } from '../settle';
import { ReportDialog } from './ReportDialog';

/** The editor gives its picture with a mark on it when its one button is pressed. */
vi.mock('./AnnotationEditor', () => ({
  AnnotationEditor: ({
    picture,
    onChange,
  }: {
    picture: string;
    onChange: (edited: string) => void;
  }) => (
    <button
      type="button"
      onClick={() => {
        onChange(`data:image/jpeg;base64,marked-${picture.slice(-4)}`);
      }}
    >
      Mark {picture}
    </button>
  ),
}));

const screenshot = 'data:image/jpeg;base64,SHOT';
const sentText = 'Sent. You can follow the reply in Support.';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function open(picture: string | null = screenshot) {
  const onClose = vi.fn();
  render(<ReportDialog screenshot={picture} onClose={onClose} />);
  return onClose;
}

function fillIn(subject = 'Sound stutters', message = 'The sound stutters\nin every session.') {
  fireEvent.change(screen.getByRole('textbox', { name: 'Subject' }), {
    target: { value: subject },
  });
  fireEvent.change(
    screen.getByRole('textbox', { name: 'What happened, or what should be better?' }),
    { target: { value: message } },
  );
}

const attachBox = () => screen.getByRole('checkbox', { name: 'Attach screenshot' });
const sendButton = () => screen.getByRole('button', { name: /^(Send report|Sending\.\.\.)$/ });
const marked = (picture: string) => screen.getByRole('button', { name: `Mark ${picture}` });

async function send() {
  fireEvent.click(sendButton());
  await settle();
}

/** Picks `file` with "Use another picture". */
async function pick(file: File) {
  const input = document.querySelector<HTMLInputElement>('input[type="file"]');
  if (input === null) throw new Error('there is no file field');
  expect(input.accept).toBe('image/png,image/jpeg');
  fireEvent.change(input, { target: { files: [file] } });
  await settle();
}

describe('ReportDialog', () => {
  it('offers the three kinds in order, the first chosen', () => {
    open();
    const kinds = screen.getByRole('group', { name: 'Type' });
    const radios = Array.from(kinds.querySelectorAll<HTMLInputElement>('input[type="radio"]'));
    expect(radios.map((radio) => radio.labels?.[0]?.textContent)).toEqual([
      'Bug',
      'Improvement',
      'Question',
    ]);
    expect(radios.map((radio) => radio.checked)).toEqual([true, false, false]);
  });

  it('sends the kind, the texts as typed and the marked picture without its prefix', async () => {
    const post = vi.spyOn(apiClient, 'post').mockResolvedValue({ id: 't1' });
    open();
    fillIn();
    fireEvent.click(screen.getByRole('radio', { name: 'Improvement' }));
    fireEvent.click(marked(screenshot));
    await send();
    expect(post).toHaveBeenCalledWith('/support/tickets', {
      subject: 'Sound stutters',
      message: 'The sound stutters\nin every session.',
      type: 'improvement',
      screenshot: 'marked-SHOT',
    });
    // Only the word that it went remains.
    expect(screen.getByRole('status').textContent).toBe(sentText);
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.getByRole('heading', { name: 'Report an issue' })).toBeTruthy();
  });

  it('sends no picture once the box is unticked, and removes the editor', async () => {
    const post = vi.spyOn(apiClient, 'post').mockResolvedValue({ id: 't1' });
    open();
    fillIn();
    fireEvent.click(marked(screenshot));
    fireEvent.click(attachBox());
    expect(screen.queryByRole('button', { name: /^Mark/ })).toBeNull();
    await send();
    expect(post.mock.calls[0]?.[1]).toMatchObject({ screenshot: null });
  });

  it('forgets the marks of an unticked picture even when it is ticked again', async () => {
    const post = vi.spyOn(apiClient, 'post').mockResolvedValue({ id: 't1' });
    open();
    fillIn();
    fireEvent.click(marked(screenshot));
    fireEvent.click(attachBox());
    fireEvent.click(attachBox());
    // The fresh editor has not given a picture yet, so none is sent.
    await send();
    expect(post.mock.calls[0]?.[1]).toMatchObject({ screenshot: null });
  });

  it('keeps everything typed and drawn when sending fails, and says why', async () => {
    let refuse: (reason: unknown) => void = () => undefined;
    vi.spyOn(apiClient, 'post').mockReturnValue(
      new Promise((_, reject) => {
        refuse = reject;
      }),
    );
    open();
    fillIn();
    fireEvent.click(marked(screenshot));
    fireEvent.click(sendButton());
    expect(sendButton().textContent).toBe('Sending...');
    expect(sendButton()).toHaveProperty('disabled', true);

    refuse(new ApiError({ status: 429, title: 'Enough pictures were sent to support today.' }));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe(
      'Enough pictures were sent to support today.',
    );
    expect(screen.getByRole('textbox', { name: 'Subject' })).toHaveProperty(
      'value',
      'Sound stutters',
    );
    expect(attachBox()).toHaveProperty('checked', true);
    expect(sendButton().textContent).toBe('Send report');
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('without a screenshot says so, and takes a picture from a file instead', async () => {
    const post = vi.spyOn(apiClient, 'post').mockResolvedValue({ id: 't1' });
    open(null);
    expect(screen.getByText('The page could not be captured; you can add a picture.')).toBeTruthy();
    expect(attachBox()).toHaveProperty('disabled', true);
    expect(attachBox()).toHaveProperty('checked', false);

    await pick(new File([new Uint8Array([1, 2, 3])], 'screen.png', { type: 'image/png' }));
    // The file is read by a reader of its own; the editor shows once it has been.
    const editor = await screen.findByRole('button', { name: 'Mark data:image/png;base64,AQID' });
    expect(attachBox()).toHaveProperty('checked', true);
    expect(screen.queryByText(/could not be captured/)).toBeNull();
    fillIn();
    fireEvent.click(editor);
    await send();
    expect(post.mock.calls[0]?.[1]).toMatchObject({ screenshot: 'marked-AQID' });
  });

  it('starts afresh on another picture, with the box ticked again', async () => {
    const post = vi.spyOn(apiClient, 'post').mockResolvedValue({ id: 't1' });
    open();
    fillIn();
    fireEvent.click(marked(screenshot));
    fireEvent.click(attachBox());
    await pick(new File([new Uint8Array([4, 5, 6])], 'photo.jpg', { type: 'image/jpeg' }));
    await screen.findByRole('button', { name: 'Mark data:image/jpeg;base64,BAUG' });
    expect(attachBox()).toHaveProperty('checked', true);
    // Nothing of the first picture is sent before the new one's editor gives its picture.
    await send();
    expect(post.mock.calls[0]?.[1]).toMatchObject({ screenshot: null });
  });

  it('refuses a file that is not a PNG or JPEG picture, keeping the one it has', async () => {
    open();
    await pick(new File(['<svg/>'], 'drawing.svg', { type: 'image/svg+xml' }));
    expect(screen.getByRole('alert').textContent).toBe('Choose a PNG or JPEG picture.');
    expect(marked(screenshot)).toBeTruthy();
  });

  it.each<[string, () => void]>([
    ['its Close button', () => fireEvent.click(screen.getByRole('button', { name: 'Close' }))],
    ['Escape anywhere', () => fireEvent.keyDown(document.body, { key: 'Escape' })],
  ])('closes with %s', (_, close) => {
    const onClose = open();
    close();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('is a modal dialog named for what it does', () => {
    open();
    const dialog = screen.getByRole('dialog', { name: 'Report an issue' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Subject' }));
  });
});

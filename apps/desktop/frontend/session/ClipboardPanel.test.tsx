import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ClipboardPanel } from './ClipboardPanel';
import { ExtrasChannel } from './extrasChannel';
import { type FakeDataChannel, fakeDataChannelPair } from './fakeDataChannelPair';

/**
 * An engine with Clipboard granted on one end of a channel and a clipboard that holds no text and
 * takes whatever is written, with its panel drawn.
 */
function drawn() {
  const [end] = fakeDataChannelPair();
  const clipboard = {
    readText: vi.fn(() => Promise.resolve('')),
    writeText: vi.fn<(text: string) => Promise<void>>(() => Promise.resolve()),
  };
  const extras = new ExtrasChannel((name) => name === 'Clipboard', clipboard);
  extras.attach(end);
  render(<ClipboardPanel channel={extras} />);
  return { extras, end, clipboard };
}

type Drawn = ReturnType<typeof drawn>;

const receive = (end: FakeDataChannel, text: string) => {
  end.receive(JSON.stringify({ t: 'clip', text }));
};

/** What the panel shows, or null when it is not there. */
function shown() {
  const panel = screen.queryByRole('region', { name: 'Clipboard' });
  if (panel === null) return null;
  return {
    title: screen.getByRole('heading').textContent,
    text: panel.querySelector('.clipboard-panel__text')?.textContent ?? null,
    error: panel.querySelector('.session-panel__message--error')?.textContent ?? null,
    buttons: screen.getAllByRole('button').map((button) => button.textContent),
  };
}

afterEach(() => {
  cleanup();
});

describe('ClipboardPanel', () => {
  it.each([
    { state: 'idle', arrange: () => Promise.resolve(), panel: null },
    {
      state: 'an outcome alone',
      arrange: ({ extras }: Drawn) => extras.sendClipboard(),
      panel: { title: 'The clipboard has no text.', text: null, error: null, buttons: ['Close'] },
    },
    {
      state: 'a received text',
      arrange: ({ end }: Drawn) => {
        receive(end, 'first\nsecond');
        return Promise.resolve();
      },
      panel: {
        title: 'Clipboard text received',
        text: 'first\nsecond',
        error: null,
        buttons: ['Close', 'Copy'],
      },
    },
    {
      state: 'a received text that could not be copied',
      arrange: ({ extras, end, clipboard }: Drawn) => {
        receive(end, 'first');
        clipboard.writeText.mockRejectedValueOnce(new DOMException('refused', 'NotAllowedError'));
        return extras.copyReceived();
      },
      panel: {
        title: 'Clipboard text received',
        text: 'first',
        error: 'The text could not be copied.',
        buttons: ['Close', 'Copy'],
      },
    },
    {
      state: 'a copied text',
      arrange: ({ extras, end }: Drawn) => {
        receive(end, 'first');
        return extras.copyReceived();
      },
      panel: { title: 'Copied.', text: null, error: null, buttons: ['Close'] },
    },
  ])('shows $state', async ({ arrange, panel }) => {
    const parts = drawn();
    await act(() => arrange(parts));
    expect(shown()).toEqual(panel);
  });

  it('copies the text on "Copy" and goes away on "Close"', async () => {
    const { end, clipboard } = drawn();
    act(() => {
      receive(end, 'first');
    });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
      await Promise.resolve();
    });
    expect(clipboard.writeText).toHaveBeenCalledWith('first');
    expect(shown()?.title).toBe('Copied.');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(shown()).toBeNull();
  });

  it('puts a received text away on "Close"', () => {
    const { end } = drawn();
    act(() => {
      receive(end, 'first');
    });
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(shown()).toBeNull();
  });
});

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeDataChannelPair } from './fakeDataChannelPair';
import { FileChannel, type OutgoingFile } from './fileChannel';
import { TransferPanel } from './TransferPanel';

afterEach(cleanup);

/** A file of 2048 bytes whose reads never finish, so a stream of it stays at its first chunk. */
const slowFile: OutgoingFile = {
  name: 'report.pdf',
  size: 2048,
  stream: () =>
    new ReadableStream({ type: 'bytes', pull: () => new Promise<void>(() => undefined) }),
};

/** A file channel on one end of a data channel pair, and a way to speak for the other side. */
function attached() {
  const [end] = fakeDataChannelPair();
  const channel = new FileChannel(
    () => true,
    () => undefined,
  );
  channel.attach(end);
  const deliver = (data: unknown) => {
    end.receive(data instanceof ArrayBuffer ? data : JSON.stringify(data));
  };
  const offer = () => {
    deliver({ t: 'offer', name: 'report.pdf', size: 2048 });
  };
  return { channel, deliver, offer };
}

/** Brings a channel to each state the panel can show. */
const states = {
  asking: ({ offer }) => {
    offer();
  },
  waiting: ({ channel }) => {
    channel.send(slowFile);
  },
  receiving: ({ channel, offer, deliver }) => {
    offer();
    channel.accept();
    deliver(new ArrayBuffer(512));
  },
  sending: ({ channel, deliver }) => {
    channel.send(slowFile);
    deliver({ t: 'accept' });
  },
  done: ({ channel, offer, deliver }) => {
    offer();
    channel.accept();
    deliver(new ArrayBuffer(2048));
    deliver({ t: 'end' });
  },
  failed: ({ channel }) => {
    channel.send(slowFile);
    channel.cancel();
  },
} satisfies Record<string, (sides: ReturnType<typeof attached>) => void>;

function panelAt(state: keyof typeof states) {
  const sides = attached();
  states[state](sides);
  render(<TransferPanel channel={sides.channel} />);
  return sides;
}

describe('TransferPanel', () => {
  it.each([
    {
      state: 'asking',
      title: 'Receive this file?',
      progress: null,
      message: null,
      buttons: ['Decline file', 'Accept file'],
    },
    {
      state: 'waiting',
      title: 'Waiting for the other side to accept',
      progress: null,
      message: null,
      buttons: ['Cancel'],
    },
    {
      state: 'receiving',
      title: 'Receiving',
      progress: '512',
      message: null,
      buttons: ['Cancel'],
    },
    {
      state: 'sending',
      title: 'Sending',
      progress: '0',
      message: null,
      buttons: ['Cancel'],
    },
    {
      state: 'done',
      title: 'Transfer complete',
      progress: null,
      message: 'Saved to your Downloads folder.',
      buttons: ['Close'],
    },
    {
      state: 'failed',
      title: 'Transfer failed',
      progress: null,
      message: 'Cancelled.',
      buttons: ['Close'],
    },
  ] as const)('shows a transfer $state', ({ state, title, progress, message, buttons }) => {
    panelAt(state);
    const panel = screen.getByRole('region', { name: 'File transfer' });
    expect(screen.getByRole('heading').textContent).toBe(title);
    expect(panel.querySelector('.session-panel__detail')?.textContent).toBe('report.pdf · 2 KB');
    const bar = screen.queryByRole('progressbar', { name: 'Transfer progress' });
    expect(bar?.getAttribute('value') ?? null).toBe(progress);
    if (bar !== null) expect(bar.getAttribute('max')).toBe('2048');
    const shown = panel.querySelector('.session-panel__message');
    expect(shown?.textContent ?? null).toBe(message);
    expect(shown?.classList.contains('session-panel__message--error') ?? false).toBe(
      state === 'failed',
    );
    expect(screen.getAllByRole('button').map((button) => button.textContent)).toEqual(buttons);
  });

  it('marks the primary button of an offer', () => {
    panelAt('asking');
    expect(screen.getByRole('button', { name: 'Accept file' }).className).toContain(
      'button--primary',
    );
  });

  it('is shown only while there is a transfer, and draws its changes at the next frame', () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
    const nextFrame = () => {
      act(() => {
        vi.advanceTimersToNextFrame();
      });
    };
    const { channel, offer, deliver } = attached();
    render(<TransferPanel channel={channel} />);
    expect(screen.queryByRole('region')).toBeNull();
    act(offer);
    nextFrame();
    expect(screen.getByRole('heading').textContent).toBe('Receive this file?');

    // Chunks arrive far more often than frames; a frame shows where the transfer stands.
    act(() => {
      channel.accept();
      deliver(new ArrayBuffer(512));
      deliver(new ArrayBuffer(512));
    });
    expect(screen.getByRole('heading').textContent).toBe('Receive this file?');
    nextFrame();
    expect(screen.getByRole('heading').textContent).toBe('Receiving');
    expect(screen.getByRole('progressbar').getAttribute('value')).toBe('1024');

    act(() => {
      channel.cancel();
      channel.dismiss();
    });
    nextFrame();
    expect(screen.queryByRole('region')).toBeNull();
    vi.useRealTimers();
  });

  it.each([
    ['asking', 'Decline file', 'decline'],
    ['asking', 'Accept file', 'accept'],
    ['waiting', 'Cancel', 'cancel'],
    ['sending', 'Cancel', 'cancel'],
    ['done', 'Close', 'dismiss'],
    ['failed', 'Close', 'dismiss'],
  ] as const)('while %s, "%s" calls %s', (state, button, operation) => {
    const { channel } = panelAt(state);
    const called = vi.spyOn(channel, operation);
    fireEvent.click(screen.getByRole('button', { name: button }));
    expect(called).toHaveBeenCalledOnce();
  });
});

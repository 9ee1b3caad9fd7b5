import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Permission } from '../services/permissions';
import {
  type ClipboardPort,
  ExtrasChannel,
  type ExtrasState,
  clipboardTextLimit,
} from './extrasChannel';
import { type FakeDataChannel, fakeDataChannelPair } from './fakeDataChannelPair';

/** A clipboard holding `text`, or refusing every access while `text` is null. */
class FakeClipboard implements ClipboardPort {
  text: string | null = '';

  readonly readText = vi.fn(() =>
    this.text === null ? Promise.reject(refused()) : Promise.resolve(this.text),
  );

  readonly writeText = vi.fn((text: string) => {
    if (this.text === null) return Promise.reject(refused());
    this.text = text;
    return Promise.resolve();
  });
}

function refused(): DOMException {
  return new DOMException('clipboard access refused', 'NotAllowedError');
}

/** One side of a session: its engine on its end of the channel, its clipboard and its grants. */
interface Side {
  extras: ExtrasChannel;
  end: FakeDataChannel;
  clipboard: FakeClipboard;
  granted: Set<Permission>;
}

const everything: Permission[] = ['Clipboard', 'Recording'];

function side(end: FakeDataChannel, granted: Permission[]): Side {
  const clipboard = new FakeClipboard();
  const grants = new Set(granted);
  const extras = new ExtrasChannel((name) => grants.has(name), clipboard);
  extras.attach(end);
  return { extras, end, clipboard, granted: grants };
}

function connected(hostGranted = everything, viewerGranted = everything) {
  const [hostEnd, viewerEnd] = fakeDataChannelPair();
  return { host: side(hostEnd, hostGranted), viewer: side(viewerEnd, viewerGranted) };
}

const clipMessage = (text: unknown) => JSON.stringify({ t: 'clip', text });
const recMessage = (on: unknown) => JSON.stringify({ t: 'rec', on });

const busyState: ExtrasState = {
  clip: 'waiting',
  recording: true,
  message: 'The clipboard has no text.',
};

/** A side with a received text waiting, a recording announced and an outcome on show. */
async function busySide(): Promise<Side> {
  const { viewer } = connected();
  viewer.end.receive(clipMessage('waiting'));
  viewer.end.receive(recMessage(true));
  await viewer.extras.sendClipboard();
  expect(viewer.extras.snapshot()).toEqual(busyState);
  return viewer;
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('ExtrasChannel clipboard', () => {
  it('carries clipboard text to the other side, where the user copies it', async () => {
    const { host, viewer } = connected();
    const text = 'first line\nsecond line';
    host.clipboard.text = text;
    const initial = viewer.extras.snapshot();
    expect(initial).toEqual({ clip: null, recording: false, message: '' });

    await host.extras.sendClipboard();
    expect(host.extras.snapshot()).toEqual({
      clip: null,
      recording: false,
      message: 'Clipboard sent.',
    });
    expect(host.end.sentMessages()).toEqual([{ t: 'clip', text }]);

    await vi.runAllTimersAsync();
    const received = viewer.extras.snapshot();
    expect(received).toEqual({ clip: text, recording: false, message: '' });
    expect(initial.clip).toBeNull();

    await viewer.extras.copyReceived();
    expect(viewer.clipboard.text).toBe(text);
    expect(viewer.extras.snapshot()).toEqual({ clip: null, recording: false, message: 'Copied.' });
    expect(received.clip).toBe(text);
  });

  it.each([
    { length: 'the longest text', text: 'a'.repeat(clipboardTextLimit), accepted: true },
    { length: 'one character more', text: 'a'.repeat(clipboardTextLimit + 1), accepted: false },
    { length: 'the longest in pairs', text: '😀'.repeat(clipboardTextLimit / 2), accepted: true },
    {
      length: 'pairs and one more',
      text: '😀'.repeat(clipboardTextLimit / 2) + 'a',
      accepted: false,
    },
  ])('counts UTF-16 code units when receiving $length', ({ text, accepted }) => {
    const { viewer } = connected();
    viewer.end.receive(clipMessage(text));
    expect(viewer.extras.snapshot().clip).toBe(accepted ? text : null);
  });

  it.each([
    {
      outcome: 'Clipboard sharing is switched off.',
      granted: ['Recording'] as Permission[],
      clipboard: 'text',
      reads: 0,
      sent: 0,
    },
    {
      outcome: 'The clipboard could not be read.',
      granted: everything,
      clipboard: null,
      reads: 1,
      sent: 0,
    },
    {
      outcome: 'The clipboard has no text.',
      granted: everything,
      clipboard: '',
      reads: 1,
      sent: 0,
    },
    {
      outcome: 'That text is too long to send.',
      granted: everything,
      clipboard: 'a'.repeat(clipboardTextLimit + 1),
      reads: 1,
      sent: 0,
    },
    {
      outcome: 'Clipboard sent.',
      granted: everything,
      clipboard: 'a'.repeat(clipboardTextLimit),
      reads: 1,
      sent: 1,
    },
  ])('ends sending with "$outcome"', async ({ outcome, granted, clipboard, reads, sent }) => {
    const { host } = connected(granted);
    host.clipboard.text = clipboard;
    await host.extras.sendClipboard();
    expect(host.extras.snapshot()).toEqual({ clip: null, recording: false, message: outcome });
    expect(host.clipboard.readText).toHaveBeenCalledTimes(reads);
    expect(host.end.sent).toHaveLength(sent);
  });

  it.each([
    { situation: 'not attached yet', attached: false, readyState: 'open' as const },
    { situation: 'still connecting', attached: true, readyState: 'connecting' as const },
    { situation: 'closing', attached: true, readyState: 'closing' as const },
    { situation: 'closed', attached: true, readyState: 'closed' as const },
  ])('answers "Not connected yet." while the channel is $situation', async (row) => {
    const [end] = fakeDataChannelPair();
    end.readyState = row.readyState;
    const clipboard = new FakeClipboard();
    clipboard.text = 'text';
    const extras = new ExtrasChannel(() => true, clipboard);
    if (row.attached) extras.attach(end);
    await extras.sendClipboard();
    expect(extras.snapshot().message).toBe('Not connected yet.');
    expect(end.sent).toEqual([]);
  });

  it('answers "Not connected yet." when an open channel refuses the message', async () => {
    const { host } = connected();
    host.clipboard.text = 'text';
    vi.spyOn(host.end, 'send').mockImplementation(() => {
      throw new DOMException('send queue is full', 'OperationError');
    });
    await host.extras.sendClipboard();
    expect(host.extras.snapshot().message).toBe('Not connected yet.');
  });

  it('ignores arriving text while Clipboard is not granted', async () => {
    const { host, viewer } = connected(everything, ['Recording']);
    const initial = viewer.extras.snapshot();
    host.clipboard.text = 'text';
    await host.extras.sendClipboard();
    await vi.runAllTimersAsync();
    expect(viewer.extras.snapshot()).toBe(initial);
  });

  it('leaves a received text as it is when this side sends its own', async () => {
    const viewer = await busySide();
    viewer.clipboard.text = 'mine';
    await viewer.extras.sendClipboard();
    expect(viewer.extras.snapshot()).toEqual({ ...busyState, message: 'Clipboard sent.' });
  });

  it('replaces a waiting text by a newer one, which also clears the outcome on show', async () => {
    const viewer = await busySide();
    viewer.end.receive(clipMessage('newer'));
    expect(viewer.extras.snapshot()).toEqual({ ...busyState, clip: 'newer', message: '' });
    await viewer.extras.copyReceived();
    expect(viewer.clipboard.text).toBe('newer');
  });

  it('keeps the text when copying fails, so the user can try again', async () => {
    const viewer = await busySide();
    viewer.clipboard.text = null;
    await viewer.extras.copyReceived();
    expect(viewer.extras.snapshot()).toEqual({
      ...busyState,
      message: 'The text could not be copied.',
    });
    viewer.clipboard.text = '';
    await viewer.extras.copyReceived();
    expect(viewer.extras.snapshot()).toEqual({ ...busyState, clip: null, message: 'Copied.' });
    expect(viewer.clipboard.text).toBe('waiting');
  });

  it('copies nothing while no text waits', async () => {
    const { viewer } = connected();
    const initial = viewer.extras.snapshot();
    await viewer.extras.copyReceived();
    expect(viewer.clipboard.writeText).not.toHaveBeenCalled();
    expect(viewer.extras.snapshot()).toBe(initial);
  });

  it.each([
    {
      meanwhile: 'a newer text arrives',
      act: ({ end }: Side) => {
        end.receive(clipMessage('newer'));
      },
      after: { clip: 'newer', message: '' },
    },
    {
      meanwhile: 'the user dismisses the panel',
      act: ({ extras }: Side) => {
        extras.dismiss();
      },
      after: { clip: null, message: '' },
    },
    {
      meanwhile: 'Clipboard is taken away',
      act: ({ extras }: Side) => {
        extras.revoked(false, true);
      },
      after: { clip: null, message: 'The clipboard has no text.' },
    },
  ])('drops the outcome of a copy when $meanwhile during it', async ({ act, after }) => {
    const viewer = await busySide();
    let finish: () => void = () => undefined;
    viewer.clipboard.writeText.mockImplementationOnce(
      () =>
        new Promise<void>((resolve) => {
          finish = resolve;
        }),
    );
    const copying = viewer.extras.copyReceived();
    act(viewer);
    finish();
    await copying;
    expect(viewer.extras.snapshot()).toEqual({ ...busyState, ...after });
  });

  it('puts the text and the outcome away on dismiss, and tells its listeners once', async () => {
    const viewer = await busySide();
    const listener = vi.fn();
    viewer.extras.subscribe(listener);
    viewer.extras.dismiss();
    expect(viewer.extras.snapshot()).toEqual({ clip: null, recording: true, message: '' });
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it('uses the system clipboard when given none', async () => {
    vi.useRealTimers();
    const [end] = fakeDataChannelPair();
    const extras = new ExtrasChannel(() => true);
    extras.attach(end);
    await navigator.clipboard.writeText('on the system clipboard');
    await extras.sendClipboard();
    expect(end.sentMessages()).toEqual([{ t: 'clip', text: 'on the system clipboard' }]);
    end.receive(clipMessage('from the other side'));
    await extras.copyReceived();
    expect(await navigator.clipboard.readText()).toBe('from the other side');
  });
});

describe('ExtrasChannel recording notice', () => {
  it('carries the notice from the viewer to the host', async () => {
    const { host, viewer } = connected();
    viewer.extras.announceRecording(true);
    await vi.runAllTimersAsync();
    expect(host.extras.snapshot().recording).toBe(true);
    viewer.extras.announceRecording(false);
    await vi.runAllTimersAsync();
    expect(host.extras.snapshot().recording).toBe(false);
    expect(viewer.end.sentMessages()).toEqual([
      { t: 'rec', on: true },
      { t: 'rec', on: false },
    ]);
  });

  it('drops the notice while the channel is closed', () => {
    const { viewer } = connected();
    viewer.end.close();
    viewer.extras.announceRecording(true);
    expect(viewer.end.sent).toEqual([]);
  });

  it.each([
    { on: true, granted: true, recording: true },
    { on: false, granted: true, recording: false },
    { on: 'yes', granted: true, recording: false },
    { on: undefined, granted: true, recording: false },
    { on: true, granted: false, recording: false },
  ])(
    'follows a notice with on $on while Recording granted is $granted',
    ({ on, granted, recording }) => {
      const { host } = connected();
      host.end.receive(recMessage(true));
      expect(host.extras.snapshot().recording).toBe(true);
      if (!granted) host.granted.delete('Recording');
      host.end.receive(recMessage(on));
      expect(host.extras.snapshot().recording).toBe(recording);
    },
  );

  it('stays down after Recording is granted until the next notice', () => {
    const { host } = connected(['Clipboard']);
    host.end.receive(recMessage(true));
    expect(host.extras.snapshot().recording).toBe(false);
    host.granted.add('Recording');
    host.extras.revoked(true, true);
    expect(host.extras.snapshot().recording).toBe(false);
    host.end.receive(recMessage(true));
    expect(host.extras.snapshot().recording).toBe(true);
  });
});

describe('ExtrasChannel when permissions go', () => {
  it.each([
    { clipboard: false, recording: true, after: { clip: null } },
    { clipboard: true, recording: false, after: { recording: false } },
    { clipboard: false, recording: false, after: { clip: null, recording: false } },
  ])(
    'drops what went with the permissions taken away (Clipboard $clipboard, Recording $recording)',
    async ({ clipboard, recording, after }) => {
      const viewer = await busySide();
      viewer.extras.revoked(clipboard, recording);
      expect(viewer.extras.snapshot()).toEqual({ ...busyState, ...after });
    },
  );

  it('changes nothing when every permission stays', async () => {
    const viewer = await busySide();
    const before = viewer.extras.snapshot();
    viewer.extras.revoked(true, true);
    expect(viewer.extras.snapshot()).toBe(before);
  });
});

describe('ExtrasChannel receiving', () => {
  it.each([
    { message: 'no JSON', data: 'hello' },
    { message: 'cut-off JSON', data: '{"t":"clip"' },
    { message: 'a JSON text', data: '"clip"' },
    { message: 'JSON null', data: 'null' },
    { message: 'a JSON list', data: '["clip","text"]' },
    { message: 'an unknown type', data: JSON.stringify({ t: 'ping' }) },
    { message: 'a type in other letters', data: JSON.stringify({ t: 'CLIP', text: 'x' }) },
    { message: 'a clip without text', data: JSON.stringify({ t: 'clip' }) },
    { message: 'a clip with a number', data: clipMessage(5) },
    { message: 'binary data', data: new TextEncoder().encode(clipMessage('x')).buffer },
  ])('changes nothing on $message', async ({ data }) => {
    const viewer = await busySide();
    const before = viewer.extras.snapshot();
    const listener = vi.fn();
    viewer.extras.subscribe(listener);
    viewer.end.receive(data);
    expect(viewer.extras.snapshot()).toBe(before);
    expect(listener).not.toHaveBeenCalled();
  });
});

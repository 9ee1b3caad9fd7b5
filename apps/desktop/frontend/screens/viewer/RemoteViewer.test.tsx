import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Session } from '../../services/records';
import { FakeHub, fakeService, sessionId, type SessionAnswer } from '../../session/fakePeerLink';
import { fakeStream, fakeViewerSession } from '../../session/fakeViewerSession';
import type { ViewerClose } from '../../session/viewerScreen';
import { RemoteViewer } from './RemoteViewer';

const viewer = vi.hoisted(() => ({
  start: vi.fn<(context: unknown, onStream: (stream: MediaStream) => void) => Promise<unknown>>(),
}));
vi.mock('../../session/viewerSession', () => ({ startViewerSession: viewer.start }));

const everything = 'ScreenView, Mouse, Keyboard, FileTransfer, Clipboard, Audio, Recording';
const remoteId = '123456789';

beforeEach(() => {
  vi.useFakeTimers();
  // The test window has no full-screen mode of its own.
  Object.assign(document, {
    fullscreenElement: null,
    exitFullscreen: () => Promise.resolve(),
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  viewer.start.mockReset();
});

/** Lets every pending promise settle and React draw what followed. */
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

interface Drawing {
  answers?: SessionAnswer[];
  otherwise?: Partial<Session>;
  name?: string;
}

/** Draws the screen for session `s-1` over a fake service and hub. */
async function draw({
  answers = [],
  otherwise = { status: 'Pending', granted: 'None' },
  name,
}: Drawing = {}) {
  const service = fakeService(answers, otherwise);
  const hub = new FakeHub();
  const { session, announced } = fakeViewerSession();
  let onStream: (stream: MediaStream) => void = () => undefined;
  viewer.start.mockImplementation((_, streamTo) => {
    onStream = streamTo;
    return Promise.resolve(session);
  });
  const onClose = vi.fn<(close: ViewerClose) => void>();
  const drawn = render(
    <RemoteViewer
      api={service.api}
      hub={hub}
      sessionId={sessionId}
      remoteId={remoteId}
      name={name}
      onClose={onClose}
    />,
  );
  await settle();
  const video = screen.getByLabelText<HTMLVideoElement>('Remote screen');
  return {
    ...service,
    ...drawn,
    hub,
    session,
    announced,
    onClose,
    video,
    /** The host's picture, 1600 × 900, arrives in a video box of 1000 × 800. */
    async showPicture(withSound = false) {
      act(() => {
        onStream(fakeStream(withSound));
      });
      Object.defineProperty(video, 'videoWidth', { value: 1600 });
      Object.defineProperty(video, 'videoHeight', { value: 900 });
      vi.spyOn(video, 'getBoundingClientRect').mockReturnValue(
        DOMRect.fromRect({ x: 0, y: 0, width: 1000, height: 800 }),
      );
      fireEvent.loadedMetadata(video);
      await settle();
    },
    sent: () => session.input.mock.calls.map(([event]) => event),
  };
}

/** A screen whose session is active with `granted` and whose picture shows. */
async function connected(granted = everything, change: Partial<Session> = {}) {
  const world = await draw({ otherwise: { status: 'Active', granted, ...change } });
  await world.showPicture();
  return world;
}

const toolbar = () => screen.getByRole('toolbar', { name: 'Session toolbar' });

/** Where each step of the connecting dialog stands, as its marker shows it. */
const stepStates = (dialog: HTMLElement) =>
  within(dialog)
    .getAllByRole('listitem')
    .map((step) => step.className.replace('connecting-step connecting-step--', ''));

/** The names of the toolbar's buttons, in order. */
const buttonNames = (bar: HTMLElement) =>
  within(bar)
    .getAllByRole('button')
    .map((button) => button.getAttribute('aria-label') ?? button.textContent);

describe('the connecting dialog', () => {
  it('shows the wait for approval, counting down from 2:00', async () => {
    await draw();
    const dialog = screen.getByRole('dialog', { name: 'Connecting to 123 456 789' });
    expect(within(dialog).getByText('Waiting for approval')).toBeDefined();
    expect(stepStates(dialog)).toEqual(['done', 'now', 'later', 'later']);
    expect(within(dialog).getAllByRole('listitem')[1]?.getAttribute('aria-current')).toBe('step');
    const note = 'The remote user sees your name, email and requested permissions.';
    expect(within(dialog).getByText(`The request expires in 2:00. ${note}`)).toBeDefined();
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(within(dialog).getByText(`The request expires in 1:59. ${note}`)).toBeDefined();
    expect(document.activeElement).toBe(
      within(dialog).getByRole('button', { name: 'Cancel request' }),
    );
    expect(within(toolbar()).getByText('connecting')).toBeDefined();
  });

  it('names the remote computer by its saved name, and moves on once the owner accepts', async () => {
    await draw({ otherwise: { status: 'Active', granted: everything }, name: 'Office PC' });
    const dialog = screen.getByRole('dialog', { name: 'Connecting to Office PC' });
    expect(within(dialog).getByText('123 456 789')).toBeDefined();
    expect(within(dialog).getByText('Connecting')).toBeDefined();
    expect(within(dialog).getByText('This can take up to half a minute.')).toBeDefined();
    expect(stepStates(dialog)).toEqual(['done', 'done', 'now', 'later']);
  });

  it('calls the request off', async () => {
    const world = await draw();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel request' }));
    expect(world.post.mock.calls).toEqual([[`/sessions/${sessionId}/end`]]);
    expect(world.onClose.mock.calls).toEqual([[{ connected: false, reason: 'ended_by_viewer' }]]);
  });
});

describe('the toolbar', () => {
  it('offers what the session grants, in order, once the picture shows', async () => {
    await connected();
    expect(screen.queryByRole('dialog')).toBeNull();
    const bar = toolbar();
    expect(within(bar).getByText('00:00:00')).toBeDefined();
    expect(within(bar).getByText('Full control')).toBeDefined();
    // The sound button needs sound in the stream, which this host does not send.
    expect(buttonNames(bar)).toEqual([
      'Send clipboard',
      'Record',
      'Full screen',
      'Connection statistics',
      'End',
      'Collapse toolbar',
    ]);
  });

  it('reads "View only" and offers only what is granted', async () => {
    await connected('ScreenView');
    const bar = toolbar();
    expect(within(bar).getByText('View only')).toBeDefined();
    expect(within(bar).queryByRole('button', { name: 'Send clipboard' })).toBeNull();
    expect(within(bar).queryByRole('button', { name: 'Record' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Send file' })).toBeNull();
  });

  it('shows the time left, bold and amber under a minute', async () => {
    const mustEndAtUtc = new Date(Date.now() + 75_000).toISOString();
    await connected(everything, { mustEndAtUtc });
    const left = within(toolbar()).getByText('ends in 01:15');
    expect(left.className).not.toContain('--soon');
    await act(() => vi.advanceTimersByTimeAsync(16_000));
    expect(within(toolbar()).getByText('ends in 00:59').className).toContain('--soon');
  });

  it('collapses to the state, the time, End and Expand', async () => {
    await connected();
    fireEvent.click(screen.getByRole('button', { name: 'Collapse toolbar' }));
    const bar = toolbar();
    expect(within(bar).queryByText('Full control')).toBeNull();
    expect(buttonNames(bar)).toEqual(['End', 'Expand toolbar']);
  });

  it('turns the sound on and off while the host sends it', async () => {
    const world = await draw({ otherwise: { status: 'Active', granted: everything } });
    await world.showPicture(true);
    expect(world.video.muted).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Sound' }));
    const mute = screen.getByRole('button', { name: 'Mute' });
    expect(mute.getAttribute('aria-pressed')).toBe('true');
    expect(world.video.muted).toBe(false);
    fireEvent.click(mute);
    expect(world.video.muted).toBe(true);
  });

  it('shows the link figures 2000 ms after the panel opens', async () => {
    const world = await connected();
    const button = screen.getByRole('button', { name: 'Connection statistics' });
    fireEvent.click(button);
    expect(button.getAttribute('aria-pressed')).toBe('true');
    const panel = screen.getByRole('region', { name: 'Connection statistics' });
    const rows = () =>
      within(panel)
        .getAllByRole('definition')
        .map((value) => value.textContent);
    expect(rows()).toEqual(['—', '—', '1600 × 900']);
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect(rows()).toEqual(['800 Kbps', '3 ms', '1600 × 900']);
    // A link whose candidate pair reports no round trip.
    world.session.stats.mockResolvedValueOnce({ kbps: 640, rttMs: null });
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect(rows()).toEqual(['640 Kbps', '—', '1600 × 900']);
  });

  it('shows why a recording cannot start, and stays ready to record', async () => {
    const world = await connected();
    fireEvent.click(screen.getByRole('button', { name: 'Record' }));
    expect(screen.getByRole('alert').textContent).toContain('This session cannot be recorded.');
    expect(screen.getByRole('button', { name: 'Record' }).getAttribute('aria-pressed')).toBe(
      'false',
    );
    expect(world.announced).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('ends the session', async () => {
    const world = await connected();
    fireEvent.click(screen.getByRole('button', { name: 'End' }));
    expect(world.onClose.mock.calls).toEqual([[{ connected: true, reason: 'ended_by_viewer' }]]);
  });
});

describe('input over the picture', () => {
  // The 1600 × 900 picture fills the 1000 × 800 box as 1000 × 562.5, with bars of 118.75.
  it('sends nothing for a press on a bar, and leaves the focus where it was', async () => {
    const world = await connected();
    const end = screen.getByRole('button', { name: 'End' });
    end.focus();
    // The browser would focus the picture on a press that it is left to handle.
    const handled = !fireEvent.mouseDown(world.video, { clientX: 500, clientY: 60, button: 0 });
    fireEvent.mouseUp(window, { button: 0 });
    expect(world.sent()).toEqual([]);
    expect(handled).toBe(true);
    expect(document.activeElement).toBe(end);
  });

  it('sends a press at its point, takes the keyboard, and the release from anywhere', async () => {
    const world = await connected();
    fireEvent.mouseDown(world.video, { clientX: 250, clientY: 400, button: 0 });
    expect(document.activeElement).toBe(world.video);
    fireEvent.mouseUp(window, { button: 0 });
    expect(world.sent()).toEqual([
      { type: 'move', x: 0.25, y: 0.5 },
      { type: 'button', button: 0, down: true },
      { type: 'button', button: 0, down: false },
    ]);
  });

  it('lets go of a held key when the picture loses the keyboard to a toolbar button', async () => {
    const world = await connected();
    world.video.focus();
    fireEvent.keyDown(world.video, { key: 'Shift' });
    screen.getByRole('button', { name: 'Full screen' }).focus();
    fireEvent.keyUp(window, { key: 'Shift' });
    expect(world.sent()).toEqual([
      { type: 'key', key: 'Shift', down: true },
      { type: 'key', key: 'Shift', down: false },
    ]);
  });

  it('keeps the context menu away from the picture', async () => {
    const world = await connected();
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    world.video.dispatchEvent(menu);
    expect(menu.defaultPrevented).toBe(true);
  });
});

it('stops the viewer session when it goes away', async () => {
  const world = await connected();
  world.unmount();
  expect(world.session.stop).toHaveBeenCalledTimes(1);
  expect(world.hub.listening()).toBe(0);
});

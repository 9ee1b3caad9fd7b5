import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../services/apiClient';
import { apiClient, appStore } from '../../services/application';
import type { Device } from '../../services/records';
import { FakeHub } from '../../session/fakePeerLink';
import type { ViewerClose } from '../../session/viewerScreen';
import { ConnectPage } from './ConnectPage';
import { settle } from '../settle';

// The viewer screen stands in as a button per way it closes in these tests.
vi.mock('../viewer/RemoteViewer', () => {
  const closes: readonly [string, ViewerClose][] = [
    ['Declined', { connected: false, reason: 'rejected_by_owner' }],
    ['Ended', { connected: true, reason: 'ended_by_viewer' }],
  ];
  return {
    RemoteViewer: ({ onClose }: { onClose: (close: ViewerClose) => void }) => (
      <div aria-label="Remote viewer">
        {closes.map(([label, close]) => (
          <button
            key={label}
            type="button"
            onClick={() => {
              onClose(close);
            }}
          >
            {label}
          </button>
        ))}
      </div>
    ),
  };
});

const device: Device = {
  id: 'd-1',
  publicId: '111222333',
  name: 'This PC',
} as Device;

const post = vi.fn<(path: string, body?: unknown) => Promise<unknown>>();

beforeEach(() => {
  post.mockReset();
  post.mockResolvedValue({ id: 's-1', status: 'Pending' });
  vi.spyOn(apiClient, 'post').mockImplementation(post);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  appStore.update({ pending: null, viewing: false, guest: false, loginOpen: false });
});

async function connectTo(typed: string) {
  render(<ConnectPage hub={new FakeHub()} device={device} />);
  fireEvent.change(screen.getByLabelText('Remote ID'), { target: { value: typed } });
  fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
  await settle();
}

describe('ConnectPage', () => {
  it('says what the page is for', () => {
    render(<ConnectPage hub={new FakeHub()} device={device} />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Remote access');
    expect(
      screen.getByText(
        'Enter the ID the other person reads out to you. They must accept before you see anything.',
      ),
    ).toBeDefined();
  });

  it('shows the viewer while a session is held, then the form without spaces and the end', async () => {
    await connectTo('123 456 789');
    expect(appStore.snapshot().viewing).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Ended' }));
    expect(screen.queryByLabelText('Remote viewer')).toBeNull();
    expect(screen.getByLabelText<HTMLInputElement>('Remote ID').value).toBe('123456789');
    expect(screen.getByText('Session ended: You ended the session.')).toBeDefined();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(appStore.snapshot().viewing).toBe(false);
  });

  it('shows a declined request as a failure with what to try, and tries again', async () => {
    await connectTo('123456789');
    fireEvent.click(screen.getByRole('button', { name: 'Declined' }));
    const dialog = screen.getByRole('alertdialog', { name: 'Connection failed' });
    expect(within(dialog).getByText("Couldn't connect to 123 456 789")).toBeDefined();
    expect(within(dialog).getByText('The owner declined the request.')).toBeDefined();
    expect(
      within(dialog)
        .getAllByRole('listitem')
        .map((hint) => hint.textContent),
    ).toEqual([
      'Check with the person before asking again',
      'Confirm the ID is the one they read out',
    ]);
    expect(screen.queryByText(/^Session ended/)).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Try again' }));
    await settle();
    expect(post).toHaveBeenCalledTimes(2);
    expect(screen.getByLabelText('Remote viewer')).toBeDefined();
  });

  it("names a listed device by its name in the failure's title", async () => {
    post.mockRejectedValue(
      new ApiError({ title: 'There is no device with that ID.', status: 404 }),
    );
    appStore.update({ pending: { target: '123456789', control: false, name: 'Front desk' } });
    render(<ConnectPage hub={new FakeHub()} device={device} />);
    await settle();
    const dialog = screen.getByRole('alertdialog', { name: 'Connection failed' });
    expect(within(dialog).getByText("Couldn't connect to Front desk")).toBeDefined();
    expect(within(dialog).getByText('There is no device with that ID.')).toBeDefined();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('refuses this computer on its status line', async () => {
    await connectTo('111 222 333');
    expect(screen.getByRole('alert').textContent).toBe('That is this computer.');
    expect(post).not.toHaveBeenCalled();
  });

  it('shows the wait in place of the form, and the form again when it is called off', async () => {
    post.mockRejectedValue(
      new ApiError({
        title: 'Wait first.',
        status: 429,
        code: 'wait_required',
        waitTicketId: 't-1',
        waitSeconds: 30,
      }),
    );
    await connectTo('123456789');
    expect(screen.getByRole('timer').getAttribute('aria-label')).toBe('30 seconds left');
    expect(screen.queryByLabelText('Remote ID')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.getByLabelText('Remote ID')).toBeDefined();
  });
});

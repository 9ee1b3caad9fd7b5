import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Device, User } from '../services/records';
import { SessionHub, type HubConnectionPort } from '../services/sessionHub';
import type { HostControllerProps } from './host/HostController';
import type { PageName } from './navigation';
import { WorkingLayout } from './WorkingLayout';

vi.mock('./PageView', () => ({
  PageView: ({ page, online }: { page: PageName; online: boolean }) => (
    <section aria-label={page}>
      <input aria-label="Search" />
      <p>{online ? 'online' : 'offline'}</p>
    </section>
  ),
}));

// The answer to incoming requests has tests of its own; here it only notes what it was given.
const hosting = vi.hoisted((): { hub?: unknown } => ({}));
vi.mock('./host/HostController', () => ({
  HostController: ({ hub, device }: HostControllerProps) => {
    hosting.hub = hub;
    return <p>{`requests for ${device.publicId}`}</p>;
  },
}));

afterEach(cleanup);

const user: User = { id: 'u1', email: '', displayName: 'Ada', isGuest: false, mfaEnabled: false };
const device: Device = {
  id: 'd1',
  publicId: '123456789',
  name: 'linux computer',
  platform: 'linux',
  lastSeenAtUtc: '2025-01-01T00:00:00Z',
};

/** A shell that is up, over a hub connection whose close the test can bring about. */
function drawLayout() {
  let close: () => void = () => undefined;
  const connection: HubConnectionPort = {
    start: () => Promise.resolve(),
    stop: () => Promise.resolve(),
    on: () => undefined,
    invoke: () => Promise.resolve(),
    onreconnecting: () => undefined,
    onreconnected: () => undefined,
    onclose: (callback) => {
      close = callback;
    },
  };
  const hub = new SessionHub(connection);
  render(
    <WorkingLayout
      ready={{ hub, device, user }}
      planName="Free"
      signOut={() => Promise.resolve()}
    />,
  );
  return {
    hub,
    close: () => {
      close();
    },
  };
}

describe('WorkingLayout', () => {
  it('opens on Home and builds each page afresh, so nothing typed survives a change', () => {
    drawLayout();
    expect(screen.getByRole('region', { name: 'Home' })).toBeDefined();

    fireEvent.click(screen.getByRole('button', { name: 'Address Book' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Search' }), {
      target: { value: 'office' },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Home' }));
    fireEvent.click(screen.getByRole('button', { name: 'Address Book' }));

    expect(screen.getByRole('region', { name: 'Address Book' })).toBeDefined();
    expect(screen.getByRole<HTMLInputElement>('textbox', { name: 'Search' }).value).toBe('');
  });

  it("answers requests for this computer over the shell's hub", () => {
    const { hub } = drawLayout();
    expect(screen.getByText('requests for 123456789')).toBeDefined();
    expect(hosting.hub).toBe(hub);
  });

  it('shows the hub going offline at once when its connection closes', () => {
    const { close } = drawLayout();
    expect(screen.getByText('online')).toBeDefined();
    act(() => {
      close();
    });
    expect(screen.getByText('offline')).toBeDefined();
  });
});

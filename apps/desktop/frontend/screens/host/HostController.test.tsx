import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient, appStore } from '../../services/application';
import type { Device, Session } from '../../services/records';
import { SessionHub, type HubConnectionPort } from '../../services/sessionHub';
import { incomingRequest, thisComputer } from './fakeHosting';
import { blockedMessage } from './hostControl';
import { HostController } from './HostController';

/** The handles of the screens shared in a test, newest last. */
const shared = vi.hoisted(() => ({ handles: [] as { stop: () => void }[] }));

vi.mock('../../session/captureDisplay', () => ({
  captureDisplay: () => Promise.resolve({ getTracks: () => [] }),
}));

vi.mock('../../session/hostSession', async () => {
  const { fakeHostSession: fake } = await import('./fakeHosting');
  return {
    startHostSession: () => {
      const { handle } = fake();
      shared.handles.push(handle);
      return Promise.resolve(handle);
    },
  };
});

const device: Device = {
  id: 'd-1',
  publicId: thisComputer,
  name: 'Front desk',
  platform: 'windows',
  lastSeenAtUtc: '2027-01-03T10:00:00Z',
};

/** A hub over a connection whose events the test delivers. */
function fakeHub() {
  const events = new Map<string, (argument: unknown) => void>();
  const connection: HubConnectionPort = {
    start: () => Promise.resolve(),
    stop: () => Promise.resolve(),
    on: (name, handler) => {
      events.set(name, handler);
    },
    invoke: () => Promise.resolve(),
    onreconnecting: () => undefined,
    onreconnected: () => undefined,
    onclose: () => undefined,
  };
  const deliver = (name: string, argument: unknown) => {
    act(() => {
      events.get(name.toLowerCase())?.(argument);
    });
  };
  return { hub: new SessionHub(connection), deliver };
}

/** Lets the service's answers, all already settled, reach the view. */
async function settle() {
  await act(async () => {
    for (let turn = 0; turn < 5; turn += 1) await Promise.resolve();
  });
}

/** The service: `incoming` lists the waiting requests; approvals grant what they ask. */
function fakeService(incoming: Session[] = []) {
  const get = vi
    .spyOn(apiClient, 'get')
    .mockImplementation((path) =>
      Promise.resolve(path === '/sessions/incoming' ? incoming : undefined),
    );
  const post = vi.spyOn(apiClient, 'post').mockImplementation((path, body) => {
    if (!path.endsWith('/approve')) return Promise.resolve(undefined);
    const { permissions } = body as { permissions: string };
    return Promise.resolve(incomingRequest({ status: 'Active', granted: permissions }));
  });
  const posted = () => post.mock.calls.map(([path, body]) => [path, body]);
  const polls = () => get.mock.calls.filter(([path]) => path === '/sessions/incoming').length;
  return { posted, polls };
}

function drawController(hub: SessionHub) {
  return render(
    <StrictMode>
      <HostController hub={hub} device={device} />
    </StrictMode>,
  );
}

const dialog = () => screen.queryByRole('alertdialog', { name: 'Incoming connection' });
const panel = () => screen.queryByRole('region', { name: 'Shared session' });

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
  shared.handles = [];
});

describe('HostController', () => {
  it.each([
    { computer: 'this computer', devicePublicId: thisComputer, shown: true },
    { computer: 'another computer', devicePublicId: '555000111', shown: false },
  ])('asks about a request for $computer: $shown', async ({ devicePublicId, shown }) => {
    fakeService();
    const { hub, deliver } = fakeHub();
    drawController(hub);
    await settle();

    deliver('sessionRequested', incomingRequest({ devicePublicId }));

    expect(dialog() !== null).toBe(shown);
    expect(appStore.snapshot().hosting).toBe(shown);
  });

  it("asks about the poll's request, and Decline rejects it", async () => {
    const { posted } = fakeService([incomingRequest()]);
    drawController(fakeHub().hub);
    await settle();
    expect(dialog()).not.toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Decline' }));
    await settle();

    expect(dialog()).toBeNull();
    expect(posted()).toEqual([['/sessions/r-1/reject', undefined]]);
  });

  it('tells of a block at the top of the page area once the dialog is gone', async () => {
    fakeService([incomingRequest()]);
    drawController(fakeHub().hub);
    await settle();

    fireEvent.click(
      screen.getByRole('button', { name: 'Block this person (they cannot ask again)' }),
    );
    await settle();

    expect(dialog()).toBeNull();
    expect(screen.getByRole('status').textContent).toBe(blockedMessage);
  });

  it('shares the screen with what was ticked, and Ctrl+Alt+F4 ends it', async () => {
    const { posted } = fakeService([incomingRequest()]);
    drawController(fakeHub().hub);
    await settle();

    fireEvent.click(screen.getByRole('checkbox', { name: 'Send and receive files' }));
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    await settle();

    expect(posted()).toEqual([
      ['/sessions/r-1/approve', { permissions: 'ScreenView, FileTransfer' }],
    ]);
    expect(dialog()).toBeNull();
    expect(panel()).not.toBeNull();
    const control = screen.getByRole<HTMLInputElement>('checkbox', { name: 'Control' });
    expect([control.checked, control.disabled]).toEqual([false, false]);
    expect(screen.getByRole('button', { name: 'Send file' })).toBeDefined();

    fireEvent.keyDown(window, { key: 'F4', ctrlKey: true, altKey: true });
    await settle();

    expect(panel()).toBeNull();
    expect(shared.handles[0]?.stop).toHaveBeenCalled();
    expect(posted().at(-1)).toEqual(['/sessions/r-1/end', undefined]);
    expect(appStore.snapshot().hosting).toBe(false);
  });

  describe('under StrictMode', () => {
    beforeEach(() => {
      vi.useFakeTimers();
    });

    it('polls on one timer while drawn, and on none once gone', async () => {
      const { polls } = fakeService();
      const { hub, deliver } = fakeHub();
      const { unmount } = drawController(hub);
      await settle();
      const atStart = polls();

      await act(() => vi.advanceTimersByTimeAsync(3_000));
      expect(polls()).toBe(atStart + 1);

      unmount();
      await act(() => vi.advanceTimersByTimeAsync(9_000));
      deliver('sessionRequested', incomingRequest());

      expect(polls()).toBe(atStart + 1);
      expect(dialog()).toBeNull();
      expect(appStore.snapshot().hosting).toBe(false);
    });
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, type ApiClient } from '../../services/apiClient';
import { AppStore, type PendingConnection } from '../../services/appStore';
import type { AdvertisementBreak, ProblemRecord } from '../../services/records';
import { flush } from '../../session/fakePeerLink';
import { ownerAnswerMs } from '../../session/viewerSession';
import {
  ConnectFlow,
  fullControlPermissions,
  viewOnlyPermissions,
  type ConnectState,
} from './connectFlow';

const thisComputer = '111222333';
const remote = '123456789';
const advertisement: AdvertisementBreak = {
  impressionId: 'imp-1',
  seconds: 5,
  title: 'Corvane for teams',
  body: 'Help every colleague from one place.',
};

const refusal = (code: string | undefined, extra: Partial<ProblemRecord> = {}) =>
  new ApiError({
    title: `refused: ${code ?? 'no code'}`,
    status: 403,
    ...(code === undefined ? {} : { code }),
    ...extra,
  });
const wait = refusal('wait_required', { waitTicketId: 'ticket-1', waitSeconds: 5 });

/** The service: each POST /sessions answers the next of `answers`; GET the advertisement. */
function fakeApi(
  answers: unknown[],
  nextAdvertisement: AdvertisementBreak | Error = advertisement,
) {
  const post = vi.fn<(path: string, body?: unknown) => Promise<unknown>>((path) => {
    if (path !== '/sessions') return Promise.resolve(undefined);
    const answer = answers.shift() ?? { id: 's-1', status: 'Pending' };
    return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
  });
  const get = vi.fn(() =>
    nextAdvertisement instanceof Error
      ? Promise.reject(nextAdvertisement)
      : Promise.resolve(nextAdvertisement),
  );
  const requests = () =>
    post.mock.calls.filter(([path]) => path === '/sessions').map(([, body]) => body);
  return { api: { post, get } as unknown as ApiClient, post, get, requests };
}

/** A started flow over a fresh store, the service answering `answers`. */
function started(answers: unknown[] = [], nextAdvertisement?: AdvertisementBreak | Error) {
  const service = fakeApi(answers, nextAdvertisement);
  const store = new AppStore();
  const make = () => new ConnectFlow({ api: service.api, store, publicId: thisComputer });
  let flow = make();
  let stop = flow.start();
  return {
    ...service,
    store,
    get flow() {
      return flow;
    },
    state: (): ConnectState => flow.snapshot(),
    /** Leaves the page. */
    leave() {
      stop();
    },
    /** Tears the page's start down and starts the same page again. */
    restart() {
      stop();
      stop = flow.start();
    },
    /** Sets a connection pending, as Home does, and opens the page again. */
    reopenWith(pending: PendingConnection) {
      stop();
      store.snapshot().setPending(pending);
      flow = make();
      stop = flow.start();
    },
  };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('asking for a connection', () => {
  it('sends the ID without white space and the mode, and holds the session for the viewer', async () => {
    const world = started([{ id: 's-9', status: 'Pending' }]);
    world.flow.connect({ target: ' 123 456\t789 ', control: true });
    await flush();
    expect(world.requests()).toEqual([
      {
        devicePublicId: remote,
        permissions: fullControlPermissions,
        adImpressionId: null,
        waitTicketId: null,
      },
    ]);
    expect(world.state()).toMatchObject({
      request: { target: remote, control: true },
      viewing: { sessionId: 's-9', remoteId: remote, ownerAnswerMs: undefined },
    });
    expect(world.store.snapshot().viewing).toBe(true);
  });

  it('asks view only for a list entry, and waits for an owner who has not answered yet', async () => {
    const world = started([{ id: 's-9', status: 'Active' }]);
    world.flow.connect({ target: remote, control: false, name: 'Front desk' });
    await flush();
    expect(world.requests()).toMatchObject([{ permissions: viewOnlyPermissions }]);
    expect(world.state().viewing).toMatchObject({ name: 'Front desk', ownerAnswerMs });
  });

  it('refuses this computer itself without asking the service', async () => {
    const world = started();
    world.flow.connect({ target: '111 222 333', control: false });
    await flush();
    expect(world.requests()).toEqual([]);
    expect(world.state()).toMatchObject({ error: 'That is this computer.', viewing: null });
  });

  it('takes up a connection another page left pending, at once', async () => {
    const world = started([refusal(undefined)]);
    world.reopenWith({ target: remote, control: false, name: 'Front desk' });
    await flush();
    expect(world.store.snapshot().pending).toBeNull();
    expect(world.requests()).toHaveLength(1);
    expect(world.state()).toMatchObject({
      request: { target: remote, name: 'Front desk' },
      failure: { code: 'request', text: 'refused: no code' },
    });
  });

  it('keeps a pending connection asked for when the page is torn down and started again at once', async () => {
    // As React's strict mode does on mounting: the answer arrives for the second start.
    const world = started([{ id: 's-9', status: 'Pending' }]);
    world.reopenWith({ target: remote, control: false });
    world.restart();
    await flush();
    expect(world.requests()).toHaveLength(1);
    expect(world.state().viewing).toMatchObject({ sessionId: 's-9' });
    expect(world.store.snapshot().viewing).toBe(true);
  });

  it('withdraws a request that the service granted after the page was left', async () => {
    const world = started([{ id: 's-9', status: 'Pending' }]);
    world.flow.connect({ target: remote, control: false });
    world.leave();
    await flush();
    expect(world.post).toHaveBeenCalledWith('/sessions/s-9/end');
    expect(world.state().viewing).toBeNull();
    expect(world.store.snapshot().viewing).toBe(false);
  });
});

describe('the service refusing', () => {
  const cases: {
    name: string;
    failure: unknown;
    next?: AdvertisementBreak | Error;
    expected: Partial<ConnectState>;
    login?: boolean;
  }[] = [
    {
      name: 'an advertisement break',
      failure: refusal('ad_required'),
      expected: { advertisement },
    },
    {
      name: 'a break without an advertisement to show',
      failure: refusal('ad_required'),
      next: new Error('There is no advertisement to show.'),
      expected: { advertisement: null, failure: { code: 'request', text: 'refused: ad_required' } },
    },
    {
      name: 'a wait',
      failure: wait,
      expected: { wait: { ticketId: 'ticket-1', seconds: 5 } },
    },
    {
      name: 'an account',
      failure: refusal('account_required'),
      expected: { error: 'refused: account_required', failure: null },
      login: true,
    },
    {
      name: 'an ID that names no device',
      failure: refusal(undefined),
      expected: { failure: { code: 'request', text: 'refused: no code' } },
    },
    {
      name: 'to be reached at all',
      failure: new TypeError('Failed to fetch'),
      expected: { failure: { code: 'request', text: 'Failed to fetch' } },
    },
  ];

  it.each(cases)('for $name', async ({ failure, next, expected, login = false }) => {
    const world = started([failure], next);
    world.flow.connect({ target: remote, control: false });
    await flush();
    expect(world.state()).toMatchObject({ viewing: null, ...expected });
    expect(world.store.snapshot().loginOpen).toBe(login);
  });
});

describe('the gates', () => {
  it('asks again with the impression once the break is over, and with the ticket after the wait', async () => {
    const world = started([refusal('ad_required')]);
    world.flow.connect({ target: remote, control: false });
    await flush();
    world.flow.advertisementDone();
    await flush();
    expect(world.requests()[1]).toMatchObject({ adImpressionId: 'imp-1', waitTicketId: null });
    expect(world.state().viewing).not.toBeNull();

    const waited = started([wait]);
    waited.flow.connect({ target: remote, control: false });
    await flush();
    waited.flow.waitDone();
    await flush();
    expect(waited.requests()[1]).toMatchObject({ adImpressionId: null, waitTicketId: 'ticket-1' });
  });

  it('carries both passes when a guest must wait and then watch a break', async () => {
    const world = started([wait, refusal('ad_required')]);
    world.flow.connect({ target: remote, control: false });
    await flush();
    world.flow.waitDone();
    await flush();
    expect(world.state().advertisement).toEqual(advertisement);
    world.flow.advertisementDone();
    await flush();
    expect(world.requests()[2]).toMatchObject({
      adImpressionId: 'imp-1',
      waitTicketId: 'ticket-1',
    });
    expect(world.state().viewing).not.toBeNull();
  });

  it('asks nothing when a gate is called off, and starts afresh after', async () => {
    const world = started([wait]);
    world.flow.connect({ target: remote, control: false });
    await flush();
    world.flow.cancelGate();
    world.flow.waitDone();
    await flush();
    expect(world.requests()).toHaveLength(1);
    expect(world.state().wait).toBeNull();
    world.flow.tryAgain();
    await flush();
    expect(world.requests()[1]).toMatchObject({ adImpressionId: null, waitTicketId: null });
  });
});

describe('the viewer closing', () => {
  const guestText =
    'Your 10 free minutes are over. Create a free account to continue without a time limit.';
  it.each([
    { connected: true, reason: 'ended_by_owner', guest: false, ok: 'The owner ended the session.' },
    { connected: false, reason: 'ended_by_viewer', guest: false, ok: 'You ended the session.' },
    { connected: true, reason: 'usage_limit_reached', guest: true, ok: guestText },
    {
      connected: true,
      reason: 'usage_limit_reached',
      guest: false,
      ok: "Your plan's time limit was reached.",
    },
    {
      connected: false,
      reason: 'rejected_by_owner',
      guest: false,
      failure: 'The owner declined the request.',
    },
    {
      connected: false,
      reason: 'Peer configuration unavailable',
      guest: false,
      failure: 'Peer configuration unavailable',
    },
  ])(
    '$reason (connected $connected, guest $guest)',
    async ({ connected, reason, guest, ok, failure }) => {
      const world = started();
      world.store.update({ guest });
      world.flow.connect({ target: remote, control: false });
      await flush();
      world.flow.viewerClosed({ connected, reason });
      expect(world.state()).toMatchObject({
        viewing: null,
        ok: ok === undefined ? '' : `Session ended: ${ok}`,
        failure: failure === undefined ? null : { code: reason, text: failure },
      });
      expect(world.store.snapshot().viewing).toBe(false);
    },
  );
});

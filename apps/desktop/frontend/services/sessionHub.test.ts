import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  restartAfterCloseMs,
  restartRetryMs,
  SessionHub,
  type HubConnectionPort,
  type SignalMessage,
} from './sessionHub';

type ConnectionEvent = 'reconnecting' | 'reconnected' | 'close';

/**
 * A hub connection driven by the test. Like the real hub client it matches event names without
 * regard to letter case, and stopping it fires its closed callbacks.
 */
class FakeConnection implements HubConnectionPort {
  readonly start = vi.fn<() => Promise<void>>(() => Promise.resolve());
  readonly stop = vi.fn<() => Promise<void>>(() => {
    this.fire('close');
    return Promise.resolve();
  });
  readonly invoke = vi.fn<(method: string, ...args: unknown[]) => Promise<unknown>>(() =>
    Promise.resolve(),
  );
  readonly #handlers = new Map<string, ((argument: unknown) => void)[]>();
  readonly #callbacks = new Map<ConnectionEvent, (() => void)[]>();

  on(name: string, handler: (argument: unknown) => void): void {
    const key = name.toLowerCase();
    this.#handlers.set(key, [...(this.#handlers.get(key) ?? []), handler]);
  }

  onreconnecting(callback: () => void): void {
    this.#add('reconnecting', callback);
  }

  onreconnected(callback: () => void): void {
    this.#add('reconnected', callback);
  }

  onclose(callback: () => void): void {
    this.#add('close', callback);
  }

  /** The service pushes event `name` with `argument`. */
  deliver(name: string, argument: unknown): void {
    for (const handler of this.#handlers.get(name.toLowerCase()) ?? []) handler(argument);
  }

  fire(event: ConnectionEvent): void {
    for (const callback of this.#callbacks.get(event) ?? []) callback();
  }

  #add(event: ConnectionEvent, callback: () => void): void {
    this.#callbacks.set(event, [...(this.#callbacks.get(event) ?? []), callback]);
  }
}

/**
 * Takes over `queueMicrotask`, where a failed handler is reported, so that the failures do not
 * reach the test run; answers the reporting tasks once `count` have been queued.
 */
function captureReports(count: number): Promise<(() => void)[]> {
  return new Promise((resolve) => {
    const tasks: (() => void)[] = [];
    vi.stubGlobal('queueMicrotask', (task: () => void) => {
      tasks.push(task);
      if (tasks.length === count) resolve(tasks);
    });
  });
}

let connection: FakeConnection;
let hub: SessionHub;

beforeEach(() => {
  connection = new FakeConnection();
  hub = new SessionHub(connection);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('SessionHub connection state', () => {
  it('is online until the connection reports otherwise, and tells its observers each change', () => {
    const observer = vi.fn();
    hub.subscribe(observer);
    expect(hub.online).toBe(true);

    const steps: [ConnectionEvent, boolean][] = [
      ['reconnecting', false],
      ['reconnected', true],
      ['close', false],
    ];
    for (const [index, [event, online]] of steps.entries()) {
      connection.fire(event);
      expect(hub.online).toBe(online);
      expect(observer).toHaveBeenCalledTimes(index + 1);
    }
  });

  it('stops telling an observer once it unsubscribes', () => {
    const kept = vi.fn();
    const dropped = vi.fn();
    hub.subscribe(kept);
    hub.subscribe(dropped)();

    connection.fire('reconnecting');

    expect(kept).toHaveBeenCalledOnce();
    expect(dropped).not.toHaveBeenCalled();
  });

  it('calls the reconnected callbacks after an automatic reconnect', () => {
    const callback = vi.fn();
    hub.onReconnected(callback);

    connection.fire('reconnecting');
    expect(callback).not.toHaveBeenCalled();
    connection.fire('reconnected');
    expect(callback).toHaveBeenCalledOnce();
  });
});

describe('SessionHub start and restart', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  /** Lets `ms` pass, settling every start that falls due on the way. */
  const pass = (ms: number) => vi.advanceTimersByTimeAsync(ms);

  it('passes a failed first start to the caller and never retries it', async () => {
    connection.start.mockRejectedValueOnce(new Error('Unauthorized'));

    await expect(hub.start()).rejects.toThrow('Unauthorized');
    await pass(10 * restartRetryMs);

    expect(connection.start).toHaveBeenCalledOnce();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('starts again 5 s after a close, then every 10 s until a start succeeds', async () => {
    expect([restartAfterCloseMs, restartRetryMs]).toEqual([5_000, 10_000]);
    connection.start.mockRejectedValue(new Error('Failed to fetch'));
    connection.fire('close');

    const waits = [restartAfterCloseMs, restartRetryMs, restartRetryMs, restartRetryMs];
    for (const [index, wait] of waits.entries()) {
      await pass(wait - 1);
      expect(connection.start).toHaveBeenCalledTimes(index);
      await pass(1);
      expect(connection.start).toHaveBeenCalledTimes(index + 1);
      expect(hub.online).toBe(false);
    }

    const observer = vi.fn();
    hub.subscribe(observer);
    connection.start.mockResolvedValue();
    await pass(restartRetryMs);

    expect(connection.start).toHaveBeenCalledTimes(waits.length + 1);
    expect(hub.online).toBe(true);
    expect(observer).toHaveBeenCalledOnce();
    await pass(10 * restartRetryMs);
    expect(connection.start).toHaveBeenCalledTimes(waits.length + 1);
  });

  it.each<[string, number]>([
    ['while the restart waits', restartAfterCloseMs - 1],
    ['while the retry after a failed restart waits', restartAfterCloseMs + restartRetryMs - 1],
  ])('stops every further attempt when stopped %s', async (_, elapsed) => {
    connection.start.mockRejectedValue(new Error('Failed to fetch'));
    connection.fire('close');
    await pass(elapsed);
    const starts = connection.start.mock.calls.length;

    await hub.stop();
    expect(vi.getTimerCount()).toBe(0);
    await pass(10 * restartRetryMs);

    expect(connection.stop).toHaveBeenCalledOnce();
    expect(connection.start).toHaveBeenCalledTimes(starts);
  });

  it('stops every further attempt when stopped while a restart is starting', async () => {
    let failStart: (failure: Error) => void = () => undefined;
    connection.start.mockReturnValueOnce(
      new Promise((_, reject) => {
        failStart = reject;
      }),
    );
    connection.fire('close');
    await pass(restartAfterCloseMs);
    expect(connection.start).toHaveBeenCalledOnce();

    await hub.stop();
    failStart(new Error('The connection was stopped during negotiation.'));
    await pass(10 * restartRetryMs);

    expect(connection.start).toHaveBeenCalledOnce();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('does not start once stopped', async () => {
    await hub.stop();
    await hub.start();

    expect(connection.start).not.toHaveBeenCalled();
  });
});

describe('SessionHub events', () => {
  const ended = { id: 'session-1', reason: 'ended_by_owner' };

  it('hands an event to every handler of it, and to none of another event', () => {
    const first = vi.fn();
    const second = vi.fn();
    const other = vi.fn();
    hub.on('sessionEnded', first);
    hub.on('sessionEnded', second);
    hub.on('sessionApproved', other);

    connection.deliver('sessionEnded', ended);

    expect(first).toHaveBeenCalledExactlyOnceWith(ended);
    expect(second).toHaveBeenCalledExactlyOnceWith(ended);
    expect(other).not.toHaveBeenCalled();
  });

  it.each(['SessionEnded', 'SESSIONENDED', 'sessionended'])(
    'hands an event named %s to the sessionEnded handlers',
    (name) => {
      const handler = vi.fn();
      hub.on('sessionEnded', handler);

      connection.deliver(name, ended);

      expect(handler).toHaveBeenCalledExactlyOnceWith(ended);
    },
  );

  it('goes on to the other handlers when one throws or rejects, and reports both failures', async () => {
    const reports = captureReports(2);
    const thrown = new Error('handler threw');
    const rejected = new Error('handler rejected');
    const after = vi.fn();
    hub.on('sessionRequested', () => {
      throw thrown;
    });
    hub.on('sessionRequested', () => Promise.reject(rejected));
    hub.on('sessionRequested', after);

    connection.deliver('sessionRequested', { id: 'session-2' });

    expect(after).toHaveBeenCalledOnce();
    const [first, second] = await reports;
    expect(first).toThrow(thrown);
    expect(second).toThrow(rejected);
  });

  it('removes exactly the handler given, for the event given', () => {
    const shared = vi.fn();
    const kept = vi.fn();
    hub.on('sessionApproved', shared);
    hub.on('sessionApproved', kept);
    hub.on('permissionsChanged', shared);

    hub.off('sessionApproved', shared);
    connection.deliver('sessionApproved', { id: 'approved' });
    connection.deliver('permissionsChanged', { id: 'changed' });

    expect(kept).toHaveBeenCalledExactlyOnceWith({ id: 'approved' });
    expect(shared).toHaveBeenCalledExactlyOnceWith({ id: 'changed' });
  });

  it('delivers to a handler added again after every handler of the event was removed', () => {
    const handler = vi.fn();
    hub.on('signal', handler);
    hub.off('signal', handler);
    hub.on('signal', handler);

    const message: SignalMessage = { sessionId: 'session-3', type: 'offer', payload: '{}' };
    connection.deliver('signal', message);

    expect(handler).toHaveBeenCalledExactlyOnceWith(message);
  });
});

describe('SessionHub.signal', () => {
  it('invokes Signal with the session, the type and the payload', async () => {
    await hub.signal('session-4', 'candidate', '{"candidate":"a"}');

    expect(connection.invoke).toHaveBeenCalledExactlyOnceWith(
      'Signal',
      'session-4',
      'candidate',
      '{"candidate":"a"}',
    );
  });

  it('resolves when the invocation fails', async () => {
    connection.invoke.mockRejectedValueOnce(new Error('Invocation canceled'));

    await expect(hub.signal('session-4', 'ready', '{}')).resolves.toBeUndefined();
    expect(connection.invoke).toHaveBeenCalledOnce();
  });
});

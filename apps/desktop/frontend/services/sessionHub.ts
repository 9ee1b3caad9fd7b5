import { HubConnectionBuilder, LogLevel } from '@microsoft/signalr';
import type { ApiClient } from './apiClient';
import { Observers } from './observers';
import type { EndReason, Session } from './records';

/** The signalling message types relayed between the two ends of a session. */
export type SignalType = 'ready' | 'offer' | 'answer' | 'candidate';

/** What the other end of a session sent through `Signal`. */
export interface SignalMessage {
  readonly sessionId: string;
  readonly type: SignalType;
  /** The JSON text of the signalling envelope. */
  readonly payload: string;
}

/** The events the service pushes, each with its one argument. */
export interface HubEvents {
  /** Someone asks to connect to a device of this user. */
  sessionRequested: Session;
  /** A session to a device of this user starts without asking. */
  sessionStarted: Session;
  sessionApproved: { readonly id: string };
  permissionsChanged: { readonly id: string };
  /** `reason` is an {@link EndReason}, or one this build does not know. */
  sessionEnded: { readonly id: string; readonly reason: EndReason | (string & {}) };
  signal: SignalMessage;
}

export type HubEventName = keyof HubEvents;

export type HubHandler<E extends HubEventName> = (argument: HubEvents[E]) => void | Promise<void>;

/** The parts of a SignalR hub connection the session hub uses. */
export interface HubConnectionPort {
  start(): Promise<void>;
  stop(): Promise<void>;
  on(name: string, handler: (argument: unknown) => void): void;
  invoke(method: string, ...args: unknown[]): Promise<unknown>;
  onreconnecting(callback: () => void): void;
  onreconnected(callback: () => void): void;
  onclose(callback: () => void): void;
}

/** After the client's own reconnects give up, the hub is started again this long after closing… */
export const restartAfterCloseMs = 5_000;
/** …and then this long after each failed start, for as long as the hub is not stopped. */
export const restartRetryMs = 10_000;

/** Builds the connection to `/hubs/session` with the token the client holds at each connect. */
export function buildHubConnection(
  baseUrl: string,
  api: ApiClient,
  headers: Readonly<Record<string, string>>,
): HubConnectionPort {
  return new HubConnectionBuilder()
    .withUrl(`${baseUrl}/hubs/session`, {
      accessTokenFactory: () => api.accessToken(),
      withCredentials: false,
      headers: { ...headers },
    })
    .withAutomaticReconnect()
    .configureLogging(LogLevel.Warning)
    .build();
}

type AnyHandler = (argument: never) => void | Promise<void>;

/** A handler's failure is reported like an uncaught error and leaves the other handlers be. */
function report(failure: unknown): void {
  queueMicrotask(() => {
    throw failure;
  });
}

/**
 * The application's real-time link to the service: session events in, `Signal` out. It keeps
 * itself connected: the client's automatic reconnects first, then fresh starts after a close,
 * until it is stopped. `online` says whether it is connected (it starts true).
 */
export class SessionHub {
  readonly #connection: HubConnectionPort;
  readonly #handlers = new Map<string, Set<AnyHandler>>();
  readonly #observers = new Observers();
  #online = true;
  #stopped = false;
  #restartTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(connection: HubConnectionPort) {
    this.#connection = connection;
    connection.onreconnecting(() => {
      this.#setOnline(false);
    });
    connection.onreconnected(() => {
      this.#setOnline(true);
    });
    connection.onclose(() => {
      this.#setOnline(false);
      this.#restartIn(restartAfterCloseMs);
    });
  }

  get online(): boolean {
    return this.#online;
  }

  /** Calls `observer` after every change of `online`; answers the function that stops it. */
  readonly subscribe = (observer: () => void): (() => void) => this.#observers.add(observer);

  /** The first start; a failure is the caller's to show, and is not retried. */
  async start(): Promise<void> {
    if (!this.#stopped) await this.#connection.start();
  }

  /** Ends the connection for good: no reconnect or restart follows. */
  async stop(): Promise<void> {
    this.#stopped = true;
    clearTimeout(this.#restartTimer);
    await this.#connection.stop();
  }

  /** Adds `handler` for an event; names match without regard to letter case. */
  on<E extends HubEventName>(event: E, handler: HubHandler<E>): void {
    const name = event.toLowerCase();
    let handlers = this.#handlers.get(name);
    if (handlers === undefined) {
      handlers = new Set();
      this.#handlers.set(name, handlers);
      const subscribed = handlers;
      this.#connection.on(name, (argument) => {
        for (const each of [...subscribed]) this.#deliver(each, argument);
      });
    }
    handlers.add(handler);
  }

  /** Removes exactly the handler `on` added. */
  off<E extends HubEventName>(event: E, handler: HubHandler<E>): void {
    this.#handlers.get(event.toLowerCase())?.delete(handler);
  }

  /** Called after each successful automatic reconnect; stays for the connection's life. */
  onReconnected(callback: () => void): void {
    this.#connection.onreconnected(callback);
  }

  /** Relays a signalling message to the session's other end; a failure is ignored. */
  async signal(sessionId: string, type: SignalType, payload: string): Promise<void> {
    try {
      await this.#connection.invoke('Signal', sessionId, type, payload);
    } catch {
      // The peer link has timers of its own; a lost message is made up for there.
    }
  }

  /**
   * Each handler runs on its own: one that throws or rejects does not hold up or stop the
   * others, and one that works asynchronously does not delay the next.
   */
  #deliver(handler: AnyHandler, argument: unknown): void {
    try {
      const outcome = (handler as (argument: unknown) => void | Promise<void>)(argument);
      if (outcome instanceof Promise) outcome.catch(report);
    } catch (failure) {
      report(failure);
    }
  }

  #restartIn(delayMs: number): void {
    if (this.#stopped) return;
    this.#restartTimer = setTimeout(() => {
      void this.#restart();
    }, delayMs);
  }

  async #restart(): Promise<void> {
    try {
      await this.#connection.start();
      this.#setOnline(true);
    } catch {
      this.#restartIn(restartRetryMs);
    }
  }

  #setOnline(online: boolean): void {
    this.#online = online;
    this.#observers.notify();
  }
}

import { ApiError, errorText, type ApiClient } from '../../services/apiClient';
import type { AppStore, PendingConnection } from '../../services/appStore';
import { normalizeDeviceId } from '../../services/deviceIds';
import { ObservedState } from '../../services/observedState';
import type { AdvertisementBreak, ProblemRecord } from '../../services/records';
import { advertisements, sessions } from '../../services/resources';
import type { ViewerClose } from '../../session/viewerScreen';
import { ownerAnswerMs } from '../../session/viewerSession';
import { endReasonText } from './endReasons';

/** What each mode asks the owner for. */
export const fullControlPermissions =
  'ScreenView, Mouse, Keyboard, FileTransfer, Clipboard, Audio, Recording';
export const viewOnlyPermissions = 'ScreenView, FileTransfer, Audio, Recording';

/** A connection to make: the ID as typed or picked, the mode, and the device's name if known. */
export type ConnectRequest = PendingConnection;

/** The session the viewer screen shows. */
export interface ViewedSession {
  readonly sessionId: string;
  readonly remoteId: string;
  readonly name: string | undefined;
  /** Given when the session began before its owner answered. */
  readonly ownerAnswerMs: number | undefined;
}

/** A free plan's wait before the connection may be asked for again. */
export interface WaitPeriod {
  readonly ticketId: string;
  readonly seconds: number;
}

/** Why the last connection failed: an end reason, or `request` for a refused request. */
export interface ConnectFailure {
  readonly code: string;
  readonly text: string;
}

export interface ConnectState {
  /** The last connection asked for, its ID without white space once it has been tried. */
  readonly request: ConnectRequest;
  readonly viewing: ViewedSession | null;
  readonly advertisement: AdvertisementBreak | null;
  readonly wait: WaitPeriod | null;
  readonly failure: ConnectFailure | null;
  /** The status line: what went well, or what went wrong. */
  readonly ok: string;
  readonly error: string;
}

/** What the connect page works with. */
export interface ConnectServices {
  readonly api: ApiClient;
  readonly store: AppStore;
  /** This computer's ID, which is never connected to. */
  readonly publicId: string;
}

/** The gates a request has passed: an advertisement watched, a wait served. */
interface Passes {
  readonly impressionId: string | null;
  readonly waitTicketId: string | null;
}

const noPasses: Passes = { impressionId: null, waitTicketId: null };

const idle: ConnectState = {
  request: { target: '', control: false },
  viewing: null,
  advertisement: null,
  wait: null,
  failure: null,
  ok: '',
  error: '',
};

/** The refusal's problem record when it is the service's. */
const problemOf = (failure: unknown): ProblemRecord | undefined =>
  failure instanceof ApiError ? failure.problem : undefined;

/**
 * The connect page's course from an ID to a session: it asks the service, answers its gates (an
 * advertisement break, a free plan's wait, a demand to sign in), holds the session the viewer
 * screen shows, and says afterwards how it ended. The gates passed for the request on show are
 * carried on, so a guest who must wait and also watch a break is let through once both are done.
 */
export class ConnectFlow extends ObservedState<ConnectState> {
  readonly #services: ConnectServices;
  #passes: Passes = noPasses;
  #asking = false;
  #shown = false;

  constructor(services: ConnectServices) {
    super({ ...idle, request: services.store.snapshot().pending ?? idle.request });
    this.#services = services;
  }

  /**
   * Starts the page: a connection another page left pending is taken up and asked for at once.
   * Answers the tear-down, which clears the `viewing` flag.
   */
  start(): () => void {
    this.#shown = true;
    const { store } = this.#services;
    const { pending } = store.snapshot();
    if (pending !== null) {
      store.snapshot().setPending(null);
      this.connect(pending);
    }
    return () => {
      this.#shown = false;
      store.update({ viewing: false });
    };
  }

  /** Asks for a connection anew, with no gate passed yet. */
  connect(request: ConnectRequest): void {
    this.#passes = noPasses;
    void this.#ask(request);
  }

  /** The break was watched to its end: the request is asked for again with its impression. */
  advertisementDone(): void {
    const { advertisement, request } = this.snapshot();
    if (advertisement === null) return;
    this.#passes = { ...this.#passes, impressionId: advertisement.impressionId };
    this.#update({ advertisement: null });
    void this.#ask(request);
  }

  /** The wait was served: the request is asked for again with its ticket. */
  waitDone(): void {
    const { wait, request } = this.snapshot();
    if (wait === null) return;
    this.#passes = { ...this.#passes, waitTicketId: wait.ticketId };
    this.#update({ wait: null });
    void this.#ask(request);
  }

  /** The break or the wait was called off: nothing is asked for. */
  cancelGate(): void {
    this.#passes = noPasses;
    this.#update({ advertisement: null, wait: null });
  }

  closeFailure(): void {
    this.#update({ failure: null });
  }

  /** "Try again": the same request, as if it were new. */
  tryAgain(): void {
    this.connect(this.snapshot().request);
  }

  /** The viewer screen closed: the end is told as a status line or as a failure. */
  viewerClosed({ connected, reason }: ViewerClose): void {
    const text = endReasonText(reason, this.#services.store.snapshot().guest);
    this.#services.store.update({ viewing: false });
    if (connected || reason === 'ended_by_viewer') {
      this.#update({ viewing: null, ok: `Session ended: ${text}` });
    } else {
      this.#update({ viewing: null, failure: { code: reason, text } });
    }
  }

  async #ask(asked: ConnectRequest): Promise<void> {
    if (this.#asking) return;
    const { api, publicId, store } = this.#services;
    const target = normalizeDeviceId(asked.target);
    const request = { ...asked, target };
    this.#update({ request, failure: null, ok: '', error: '' });
    if (target === publicId) {
      this.#update({ error: 'That is this computer.' });
      return;
    }
    this.#asking = true;
    try {
      const session = await sessions.request(api, {
        devicePublicId: target,
        permissions: request.control ? fullControlPermissions : viewOnlyPermissions,
        adImpressionId: this.#passes.impressionId,
        waitTicketId: this.#passes.waitTicketId,
      });
      if (!this.#shown) {
        // The page went away meanwhile: nobody is left to watch, so the request is withdrawn.
        sessions.end(api, session.id).catch(() => undefined);
        return;
      }
      this.#passes = noPasses;
      store.update({ viewing: true });
      this.#update({
        viewing: {
          sessionId: session.id,
          remoteId: target,
          name: request.name,
          ownerAnswerMs: session.status === 'Active' ? ownerAnswerMs : undefined,
        },
      });
    } catch (failure) {
      if (this.#shown) await this.#refused(failure);
    } finally {
      this.#asking = false;
    }
  }

  /** Answers a refused request: a gate is shown, or the failure. */
  async #refused(failure: unknown): Promise<void> {
    const { api, store } = this.#services;
    const problem = problemOf(failure);
    const code = problem?.code;
    if (code === 'ad_required') {
      const advertisement = await advertisements.next(api).catch(() => undefined);
      if (advertisement !== undefined) {
        this.#update({ advertisement });
        return;
      }
    }
    const ticketId = problem?.waitTicketId;
    const seconds = problem?.waitSeconds;
    if (
      (code === 'ad_required' || code === 'wait_required') &&
      typeof ticketId === 'string' &&
      typeof seconds === 'number'
    ) {
      this.#update({ wait: { ticketId, seconds } });
      return;
    }
    if (code === 'account_required') {
      store.snapshot().askLogin();
      this.#update({ error: errorText(failure) });
      return;
    }
    this.#update({ failure: { code: 'request', text: errorText(failure) } });
  }

  #update(changes: Partial<ConnectState>): void {
    this.replace({ ...this.snapshot(), ...changes });
  }
}

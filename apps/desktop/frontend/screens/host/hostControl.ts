import { errorText, type ApiClient } from '../../services/apiClient';
import type { AppStore } from '../../services/appStore';
import type { NativeBridge } from '../../services/nativeBridge';
import { ObservedState } from '../../services/observedState';
import { hasPermission } from '../../services/permissions';
import type { QualityPreset } from '../../services/qualityPresets';
import type { Session } from '../../services/records';
import { sessions } from '../../services/resources';
import type { HubEvents, SessionHub } from '../../services/sessionHub';
import type { HostSession, HostSessionContext } from '../../session/hostSession';
import {
  listToToggles,
  noToggles,
  togglesToList,
  type ConsentToggles,
  type ToggleName,
} from './permissionToggles';
import type { StopHotkey } from './stopHotkey';

/** Waiting requests are looked for this often, besides the hub's news of them. */
export const incomingPollMs = 3_000;

export const connectionFailedMessage =
  'Could not connect: the two networks cannot reach each other. Put both PCs on the same Wi-Fi, or configure a TURN relay.';
export const endedMessage = 'The session ended.';
export const blockedMessage =
  'Blocked. They cannot send you requests. You can undo this under Settings.';

/** A request of an account the owner enrolled: it is granted already and needs no choices. */
export function isPreApproved(request: Pick<Session, 'granted'>): boolean {
  const granted = request.granted as string | null | undefined;
  return granted !== null && granted !== undefined && granted !== '' && granted !== 'None';
}

/** Who asks: a guest is said to be one, an account is its e-mail address. */
export function whoText(request: Pick<Session, 'isGuest' | 'email'>): string {
  return request.isGuest ? 'Guest, not signed in' : request.email;
}

/** Who watches a shared screen: the name, and their computer's ID or else who they are. */
export function whoLabel(request: Session): string {
  const from = request.viewerPublicId === '' ? whoText(request) : request.viewerPublicId;
  return `${request.displayName} (${from})`;
}

/** The session this computer shares its screen in. */
export interface HostedSession {
  readonly id: string;
  readonly who: string;
  readonly requested: string;
  /** What the host allows now; each switch of the bar changes it. */
  readonly granted: string;
  readonly handle: HostSession;
}

export interface HostControlState {
  /** The request the consent dialog asks about. */
  readonly request: Session | null;
  readonly active: HostedSession | null;
  readonly toggles: ConsentToggles;
  /** What the last step came to; empty when there is nothing to say. */
  readonly message: string;
  /** An acceptance is under way, so another cannot start. */
  readonly accepting: boolean;
}

/** The hub as far as the answer to requests goes. */
export type RequestHub = Pick<SessionHub, 'on' | 'off' | 'signal' | 'subscribe' | 'online'>;

/** What the control of incoming requests works with. */
export interface HostControlServices {
  readonly api: ApiClient;
  readonly hub: RequestHub;
  readonly native: NativeBridge;
  readonly store: AppStore;
  /** This computer's ID; requests for another computer are never answered here. */
  readonly publicId: string;
  /** Asks for the screen to share, with the computer's sound when `sound`. */
  readonly capture: (sound: boolean) => Promise<MediaStream>;
  readonly startHost: (
    context: HostSessionContext,
    stream: MediaStream,
    granted: string,
    preset: QualityPreset,
  ) => Promise<HostSession>;
  /** Holds the stop hotkey, which runs `stop`, while a session is shared. */
  readonly holdStopHotkey: (stop: () => void) => StopHotkey;
}

const idle: HostControlState = {
  request: null,
  active: null,
  toggles: noToggles,
  message: '',
  accepting: false,
};

/**
 * The answer to requests for this computer and the control of the session it shares: it finds
 * requests through the hub and a poll, asks the person, starts sharing once they accept, and
 * follows every change until the session ends. The `hosting` flag of the store is set while a
 * request or a session is on screen.
 */
export class HostControl extends ObservedState<HostControlState> {
  readonly #services: HostControlServices;
  #hotkey: StopHotkey | undefined;
  #running = false;

  constructor(services: HostControlServices) {
    super(idle);
    this.#services = services;
  }

  /** Starts listening for requests; answers the tear-down, which stops a shared session too. */
  start(): () => void {
    const { hub, store } = this.#services;
    this.#running = true;
    hub.on('sessionRequested', this.#offer);
    hub.on('sessionStarted', this.#offer);
    hub.on('sessionEnded', this.#ended);
    // A request made while the hub was away reaches this computer only through the poll.
    let online = hub.online;
    const stopWatching = hub.subscribe(() => {
      if (hub.online && !online) void this.#poll();
      online = hub.online;
    });
    const timer = setInterval(() => void this.#poll(), incomingPollMs);
    void this.#poll();

    return () => {
      this.#running = false;
      clearInterval(timer);
      stopWatching();
      hub.off('sessionRequested', this.#offer);
      hub.off('sessionStarted', this.#offer);
      hub.off('sessionEnded', this.#ended);
      // Leaving the page ends nothing at the service: the other side hears of it by its polls.
      this.snapshot().active?.handle.stop();
      void this.#hotkey?.release();
      this.#hotkey = undefined;
      this.replace(idle);
      store.update({ hosting: false });
    };
  }

  /** Sets one switch of the consent dialog. */
  setToggle(toggle: ToggleName, on: boolean): void {
    this.#update({ toggles: { ...this.snapshot().toggles, [toggle]: on } });
  }

  /**
   * Shares the screen with the shown request's viewer: the person picks the screen, the
   * session is approved with the switches (or, already granted, read), and sharing starts.
   */
  async accept(): Promise<void> {
    const { request, accepting, toggles } = this.snapshot();
    if (request === null || accepting) return;
    const { api, hub, native, store, capture, startHost } = this.#services;
    this.#update({ message: '', accepting: true });
    const preApproved = isPreApproved(request);
    let stream: MediaStream | undefined;
    let approved = false;
    // A session that ends while it starts is over before it was on screen.
    let endedEarly: string | undefined;
    let hosted: HostedSession | undefined;
    try {
      stream = await capture(preApproved ? hasPermission(request.granted, 'Audio') : toggles.sound);
      const record = preApproved
        ? await sessions.get(api, request.id)
        : await sessions.approve(api, request.id, togglesToList(toggles, request.requested));
      approved = !preApproved;
      if (record.status !== 'Active') {
        // It ended while the person chose a screen: there is nobody left to share it with.
        for (const track of stream.getTracks()) track.stop();
        this.#hide(request, { accepting: false, message: endedMessage });
        return;
      }
      const context: HostSessionContext = {
        api,
        hub,
        native,
        sessionId: request.id,
        onEnded: (reason) => {
          if (hosted === undefined) endedEarly = reason;
          else this.#hostEnded(hosted, reason);
        },
      };
      const handle = await startHost(context, stream, record.granted, store.snapshot().quality);
      if (!this.#running) {
        handle.stop();
        return;
      }
      if (endedEarly !== undefined) {
        this.#hide(request, { accepting: false, message: `Session ended: ${endedEarly}` });
        return;
      }
      hosted = {
        id: request.id,
        who: whoLabel(request),
        requested: request.requested,
        granted: record.granted,
        handle,
      };
      this.#update({ request: null, active: hosted, accepting: false });
      this.#hotkey = this.#services.holdStopHotkey(() => {
        this.stop();
      });
    } catch (failure) {
      for (const track of stream?.getTracks() ?? []) track.stop();
      if (approved) {
        // The service made the session active, so it can be neither accepted again nor
        // declined: it is ended, and the viewer hears of it from the service.
        sessions.end(api, request.id).catch(() => undefined);
      }
      const change = { accepting: false, message: errorText(failure) };
      if (approved) this.#hide(request, change);
      else this.#update(change);
    }
  }

  /** Refuses the shown request: a request already granted is ended instead of rejected. */
  async decline(): Promise<void> {
    const { request } = this.snapshot();
    if (request === null) return;
    const { api } = this.#services;
    this.#update({ request: null });
    try {
      await (isPreApproved(request) ? sessions.end : sessions.reject)(api, request.id);
    } catch (failure) {
      this.#update({ message: errorText(failure) });
    }
  }

  /** Refuses whoever is on screen, the shared session's viewer or the asking one, for good. */
  async block(): Promise<void> {
    const { request, active } = this.snapshot();
    const id = active?.id ?? request?.id;
    if (id === undefined) return;
    active?.handle.stop();
    this.#leave({ request: null });
    try {
      await sessions.block(this.#services.api, id);
      this.#update({ message: blockedMessage });
    } catch (failure) {
      this.#update({ message: errorText(failure) });
    }
  }

  /** Ends the shared session, here and at the service. */
  stop(): void {
    const { active } = this.snapshot();
    if (active === null) return;
    active.handle.stop();
    sessions.end(this.#services.api, active.id).catch(() => undefined);
    this.#leave({});
  }

  /**
   * Turns one switch of the shared session on or off: it takes effect here at once, then the
   * service is told, and a refusal there leaves it in force here.
   */
  async change(toggle: ToggleName, on: boolean): Promise<void> {
    const { active } = this.snapshot();
    if (active === null) return;
    const granted = togglesToList(
      { ...listToToggles(active.granted), [toggle]: on },
      active.requested,
    );
    active.handle.restrict(granted);
    this.#update({ active: { ...active, granted } });
    try {
      await sessions.setPermissions(this.#services.api, active.id, granted);
    } catch (failure) {
      this.#update({ message: errorText(failure) });
    }
  }

  readonly #offer = (request: HubEvents['sessionRequested']): void => {
    if (!this.#running) return;
    const { publicId, native } = this.#services;
    const shown = this.snapshot();
    if (request.devicePublicId !== publicId || shown.active !== null) return;
    const again = shown.request?.id === request.id;
    this.#update({ request, toggles: again ? shown.toggles : noToggles });
    void native.bringToFront();
  };

  readonly #ended = ({ id, reason }: HubEvents['sessionEnded']): void => {
    const { request, active } = this.snapshot();
    if (request?.id === id) this.#update({ request: null });
    if (active?.id !== id) return;
    active.handle.stop();
    this.#leave({
      message: reason === 'connection_failed' ? connectionFailedMessage : endedMessage,
    });
  };

  #hostEnded(hosted: HostedSession, reason: string): void {
    if (this.snapshot().active?.id !== hosted.id) return;
    this.#leave({ message: `Session ended: ${reason}` });
  }

  async #poll(): Promise<void> {
    const { active, request } = this.snapshot();
    if (!this.#running || active !== null || request !== null) return;
    const { api, publicId } = this.#services;
    try {
      const waiting = await sessions.incoming(api);
      const mine = waiting.find((entry) => entry.devicePublicId === publicId);
      if (mine !== undefined) this.#offer(mine);
    } catch {
      // The next poll, or the hub, brings the request.
    }
  }

  /** Hides `request` if it is still the one shown, with `change`. */
  #hide(request: Session, change: Partial<HostControlState>): void {
    const shown = this.snapshot().request;
    this.#update({ ...change, request: shown?.id === request.id ? null : shown });
  }

  /** Clears the shared session and lets its hotkey go. */
  #leave(change: Partial<HostControlState>): void {
    void this.#hotkey?.release();
    this.#hotkey = undefined;
    this.#update({ ...change, active: null });
  }

  #update(change: Partial<HostControlState>): void {
    // Answers that come in after the tear-down have nothing left to show.
    if (!this.#running) return;
    const next = { ...this.snapshot(), ...change };
    this.replace(next);
    this.#services.store.update({ hosting: next.request !== null || next.active !== null });
  }
}

import { createApiClient, errorText, withHeaders, type ApiClient } from './apiClient';
import { AppStore } from './appStore';
import { appVersion, serviceBaseUrl, tunnelHeaders } from './buildConstants';
import { findOrRegisterDevice, platformName, startHeartbeat } from './devicePresence';
import { createNativeBridge } from './nativeBridge';
import type { Device, Platform, User } from './records';
import { usage, users } from './resources';
import { buildHubConnection, SessionHub } from './sessionHub';
import { readShellEntry } from './shellEntry';
import { singleFlight } from './singleFlight';
import { TokenStore, type KeyValueStorage } from './tokenStore';

/*
 * The interface's start, all of it here and in its order. As the page loads: whether it runs in
 * the shell is read, and the one instance of each service the whole interface shares is made.
 * Then `boot` takes up the stored sign-in and draws. Once drawn, the root makes sure somebody is
 * signed in (`ensureSignIn`) and each shell it builds starts over these services (`startShell`).
 */

/** Whether the interface runs inside the desktop shell, and its command entry point there. */
export const { isShell, nativeEntry } = readShellEntry(globalThis);

export const tokenStore = new TokenStore(nativeEntry?.invoke, localStorage);

export const apiClient = createApiClient({
  baseUrl: serviceBaseUrl,
  appVersion,
  store: tokenStore,
  fetchImpl: withHeaders((url, exchange) => fetch(url, exchange), tunnelHeaders),
});

export const nativeBridge = createNativeBridge(nativeEntry);

export const appStore = new AppStore();

/** A new, unstarted connection to the session hub; each shell makes its own. */
export function connectHub(): SessionHub {
  return new SessionHub(buildHubConnection(serviceBaseUrl, apiClient, tunnelHeaders));
}

/** The platform this interface runs on, as the service names it. */
export const thisPlatform = platformName(navigator.userAgent);

/**
 * Takes up the stored sign-in, then hands `draw` the page's `root` element to draw the interface
 * into; nothing is drawn before.
 */
export async function boot(draw: (container: HTMLElement | null) => void): Promise<void> {
  await tokenStore.loadTokens();
  draw(document.getElementById('root'));
}

/** Guest sign-ins in flight, so overlapping starts of the root share one. */
const guestSignIns = new Map<string, Promise<unknown>>();

/** Makes sure somebody is signed in: with no sign-in held, a guest is created. */
export async function ensureSignIn(api: ApiClient): Promise<void> {
  if (!api.signedIn()) await singleFlight(guestSignIns, 'guest', () => api.guest());
}

/** What a started shell hands to its pages. */
export interface ShellReady {
  readonly hub: SessionHub;
  readonly device: Device;
  readonly user: User;
}

/** The services one shell start uses. */
export interface ShellServices {
  readonly api: ApiClient;
  readonly store: AppStore;
  readonly storage: KeyValueStorage;
  readonly platform: Platform;
  /** A new, unstarted hub connection. */
  readonly connectHub: () => SessionHub;
}

/** The services of this page, which every shell of the interface starts over. */
export const shellServices: ShellServices = {
  api: apiClient,
  store: appStore,
  storage: localStorage,
  platform: thisPlatform,
  connectHub,
};

/** How a start reports back; nothing is reported once the shell is torn down. */
export interface ShellProgress {
  ready(record: ShellReady): void;
  failed(text: string): void;
  planName(name: string): void;
}

/**
 * Starts one shell: the hub connection, the user, this computer's device, then the hub, the
 * guest flag and the pages, then the heartbeat and the plan name. Answers the tear-down, which
 * stops the hub and the heartbeat and silences a start still in flight.
 */
export function startShell(services: ShellServices, progress: ShellProgress): () => void {
  const { api, store, storage, platform } = services;
  const hub = services.connectHub();
  let tornDown = false;
  // Read through a call: the start's steps wait, and the tear-down may come in between.
  const live = () => !tornDown;
  let stopHeartbeat: (() => void) | undefined;

  const start = async () => {
    try {
      const user = await users.me(api);
      const device = await findOrRegisterDevice(api, user, storage, platform);
      if (!live()) return;
      await hub.start();
      if (!live()) return;
      store.update({ guest: user.isGuest });
      progress.ready({ hub, device, user });
      stopHeartbeat = startHeartbeat(api, device);
      usage.mine(api).then(
        (answer) => {
          if (live()) progress.planName(answer.plan.name);
        },
        () => undefined,
      );
    } catch (failure) {
      if (live()) progress.failed(errorText(failure));
    }
  };
  void start();

  return () => {
    tornDown = true;
    stopHeartbeat?.();
    // Stopping a connection that never opened may fail; the shell is gone either way.
    hub.stop().catch(() => undefined);
  };
}

import { errorText, type ApiClient } from '../services/apiClient';
import type { AppStore } from '../services/appStore';
import { findOrRegisterDevice, startHeartbeat } from '../services/devicePresence';
import type { Device, Platform, User } from '../services/records';
import { usage, users } from '../services/resources';
import type { SessionHub } from '../services/sessionHub';
import type { KeyValueStorage } from '../services/tokenStore';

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

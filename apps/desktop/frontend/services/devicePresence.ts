import type { ApiClient } from './apiClient';
import type { Device, Platform, User } from './records';
import { devices } from './resources';
import { singleFlight } from './singleFlight';
import type { KeyValueStorage } from './tokenStore';

/** The heartbeat keeps this computer's presence current at this pace. */
export const heartbeatMs = 60_000;

/** The platform the user agent names; tested in this order, case and all. */
export function platformName(userAgent: string): Platform {
  if (userAgent.includes('Mac')) return 'macos';
  if (userAgent.includes('Linux')) return 'linux';
  return 'windows';
}

/** The local-storage key that remembers this computer's device for one user. */
export function deviceKey(userId: string): string {
  return `rap.device.${userId}`;
}

/** Pending finds by user ID, for the life of the page, so two starts register one device. */
const registrations = new Map<string, Promise<Device>>();

/**
 * This computer's device for `user`: the one remembered in `storage` while the service still
 * lists it, else a newly registered one, which is remembered from then on.
 */
export function findOrRegisterDevice(
  api: ApiClient,
  user: User,
  storage: KeyValueStorage,
  platform: Platform,
): Promise<Device> {
  return singleFlight(registrations, user.id, async () => {
    const key = deviceKey(user.id);
    const remembered = storage.getItem(key);
    const known = (await devices.list(api)).find((device) => device.id === remembered);
    if (known !== undefined) return known;
    const registered = await devices.register(api, { name: `${platform} computer`, platform });
    storage.setItem(key, registered.id);
    return registered;
  });
}

/**
 * Tells the service every minute that this computer is still here; the first beat goes out a
 * minute after the start. Failures are ignored. Answers the function that stops it.
 */
export function startHeartbeat(api: ApiClient, device: Device): () => void {
  const timer = setInterval(() => {
    devices.heartbeat(api, device.id).catch(() => undefined);
  }, heartbeatMs);
  return () => {
    clearInterval(timer);
  };
}

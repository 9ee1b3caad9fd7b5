import type { ApiClient } from '../services/apiClient';
import { singleFlight } from '../services/singleFlight';

/** Guest sign-ins in flight, so overlapping starts of the root share one. */
const guestSignIns = new Map<string, Promise<unknown>>();

/** Makes sure somebody is signed in: with no sign-in held, a guest is created. */
export async function ensureSignIn(api: ApiClient): Promise<void> {
  if (!api.signedIn()) await singleFlight(guestSignIns, 'guest', () => api.guest());
}

import { createApiClient, withHeaders } from './apiClient';
import { AppStore } from './appStore';
import { appVersion, serviceBaseUrl, tunnelHeaders } from './buildConstants';
import { platformName } from './devicePresence';
import { createNativeBridge } from './nativeBridge';
import { buildHubConnection, SessionHub } from './sessionHub';
import { nativeEntry } from './shellEntry';
import { TokenStore } from './tokenStore';

/** The one instance of each service the whole interface shares, made when the page starts. */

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

/** Takes up the stored sign-in, then draws the interface; nothing is drawn before. */
export async function boot(draw: () => void): Promise<void> {
  await tokenStore.loadTokens();
  draw();
}

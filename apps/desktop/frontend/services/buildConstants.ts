/** The service's origin, without a trailing slash; fixed when the interface is built. */
export const serviceBaseUrl: string = __CORVANE_SERVICE_URL__;

/** The application's version, sent with every request and shown on the help page. */
export const appVersion = '0.1.0';

/** Where accounts manage their plan; shown as text on the plan page. */
export const portalAddress = `${serviceBaseUrl}/portal`;

/**
 * The headers a service behind a public tunnel needs on every request: such tunnels show a
 * warning page instead of the answer unless told to skip it. Decided from the host name alone:
 * a label "ngrok" or "ngrok-free" marks one.
 */
export function tunnelHeadersFor(baseUrl: string): Readonly<Record<string, string>> {
  const labels = new URL(baseUrl).hostname.split('.');
  const tunnelled = labels.some((label) => label === 'ngrok' || label === 'ngrok-free');
  return tunnelled ? { 'ngrok-skip-browser-warning': '1' } : {};
}

/** The tunnel headers of this build's service, decided once. */
export const tunnelHeaders = tunnelHeadersFor(serviceBaseUrl);

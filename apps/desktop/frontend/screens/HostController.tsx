/**
 * The answer to incoming requests and the controls of a hosted session. It stands above every
 * page while the shell is up, so a request or a session outlives page changes. Incoming
 * requests are not taken yet, so it shows nothing.
 */
export function HostController() {
  return null;
}

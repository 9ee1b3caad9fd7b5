import type { LinkStats, Role } from '../../../apps/desktop/frontend/session/peerLink';

/** What the session lab page offers the test that drives it, as `window.lab`. */
export interface Lab {
  /** Makes a guest and registers this page as its computer; answers the computer's ID. */
  signIn(): Promise<string>;
  /** Asks for a session with the computer `devicePublicId`; answers the session's ID. */
  request(devicePublicId: string, permissions: string): Promise<string>;
  approve(sessionId: string, permissions: string): Promise<void>;
  /** Opens this end's peer link; resolves once the files and extras channels are open. */
  join(sessionId: string, role: Role): Promise<void>;
  /** Ends the session at the service. */
  end(sessionId: string): Promise<void>;
  /** Samples the link's traffic. */
  stats(): Promise<LinkStats>;
  /** Accepts every file offered from now on, without a click. */
  acceptEveryFile(): void;
  /**
   * Milliseconds from accepting the next offered file until its last byte arrived
   * (`acceptEveryFile` must be on).
   */
  timeNextTransfer(): Promise<number>;
  /**
   * Sends the bytes of the file last chosen to send on the files channel as fast as its buffer
   * allows, in chunks of the file protocol's size, with none of the protocol around them: read
   * whole beforehand, or with `readEachChunk` read from the file chunk by chunk as the file
   * channel reads them.
   */
  sendRaw(readEachChunk: boolean): Promise<void>;
  /** Shows or hides the transfer panel, which is drawn again on every chunk. */
  showPanels(shown: boolean): void;
  /** The step of the transfer on show, or null. */
  transferStep(): string | null;
  /** How many times the file sender has paused for its buffer to drain so far. */
  pauses(): number;
  /** Milliseconds from the start of a raw sending until `size` bytes have arrived. */
  timeRawReceipt(size: number): Promise<number>;
}

/** What the page shows as its link's state. */
export type LinkState = 'signed out' | 'signed in' | 'connecting' | 'open' | `ended: ${string}`;

declare global {
  interface Window {
    lab: Lab;
  }
}

import type { InputEvent } from '../../../apps/desktop/frontend/services/inputEvent';
import type { Session } from '../../../apps/desktop/frontend/services/records';
import type { LinkStats, Role } from '../../../apps/desktop/frontend/session/peerLink';
import type { ViewerClose } from '../../../apps/desktop/frontend/session/viewerScreen';

/** A remote viewer screen to open, as the connect page opens it after creating the session. */
export interface ViewerScreenRequest {
  readonly sessionId: string;
  /** The remote computer's ID, white space removed. */
  readonly remoteId: string;
  readonly name?: string | undefined;
}

/** The size of a decoded picture. */
export interface RecordingCheck {
  readonly width: number;
  readonly height: number;
}

/** What the session lab page offers the test that drives it, as `window.lab`. */
export interface Lab {
  /** Makes a guest and registers this page as its computer; answers the computer's ID. */
  signIn(): Promise<string>;
  /**
   * Signs in as the verified account `email` and registers this page as its computer; answers
   * the computer's ID.
   */
  signInAs(email: string, password: string): Promise<string>;
  /** Asks for a session with the computer `devicePublicId`; answers the session's ID. */
  request(devicePublicId: string, permissions: string): Promise<string>;
  approve(sessionId: string, permissions: string): Promise<void>;
  /** The session as the service reports it to this page's user now. */
  read(sessionId: string): Promise<Session>;
  /**
   * Joins the session: a host captures the screen and shares it at the quality preset labelled
   * `presetLabel` (the default one when absent); a viewer shows what arrives. Resolves once the
   * files and extras channels are open.
   */
  join(sessionId: string, role: Role, presetLabel?: string): Promise<void>;
  /** Ends the session at the service. */
  end(sessionId: string): Promise<void>;
  /**
   * Opens the remote viewer screen over the lab for a session this page asked for; the screen
   * goes away once it closes.
   */
  openViewer(request: ViewerScreenRequest): void;
  /** How the last viewer screen closed; null while it is open, or before one was. */
  viewerClose(): ViewerClose | null;
  /** Every input event this end applied as a host, in order. */
  appliedInput(): InputEvent[];
  /** Stops this end's session without telling the service. */
  stop(): void;
  /** Samples the link's traffic. */
  stats(): Promise<LinkStats>;
  /** The host takes its permissions down (or back up) to `list`. */
  restrict(list: string): void;
  /** The host shares a whole screen. */
  wholeScreen(): boolean;
  /** The viewer sends one input event to the host. */
  input(event: InputEvent): void;
  /** The size of the picture the viewer shows, once one has arrived. */
  pictureSize(): Promise<RecordingCheck>;
  /** The viewer records what arrives and tells the host. */
  startRecording(): void;
  /** The viewer stops recording, which saves the file, and tells the host. */
  stopRecording(): void;
  /** Decodes and plays a recording's bytes; answers its picture size once a frame is shown. */
  playRecording(bytes: readonly number[]): Promise<RecordingCheck>;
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
export type LinkState =
  'signed out' | 'signed in' | 'connecting' | 'open' | 'stopped' | `ended: ${string}`;

declare global {
  interface Window {
    lab: Lab;
  }
}

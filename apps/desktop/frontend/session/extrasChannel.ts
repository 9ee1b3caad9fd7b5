import { ObservedState } from '../services/observedState';
import type { Permission } from '../services/permissions';
import { postJson, type DataChannelPort } from './dataChannelPort';

/** The longest clipboard text, in UTF-16 code units, that either side sends or accepts. */
export const clipboardTextLimit = 100_000;

/** What the extras channel of one side shows. */
export interface ExtrasState {
  /** Text the other side sent and this user has not yet copied or dismissed. */
  clip: string | null;
  /** The other side announced a running recording, and recording is permitted. */
  recording: boolean;
  /** The outcome of the last clipboard action; empty when there is none to show. */
  message: string;
}

/** The system clipboard as far as plain text goes; `navigator.clipboard` is one. */
export interface ClipboardPort {
  readText(): Promise<string>;
  writeText(text: string): Promise<void>;
}

/** The messages on the wire, each sent as JSON text. */
type ExtrasMessage = { t: 'clip'; text: string } | { t: 'rec'; on: boolean };

const initialState: ExtrasState = { clip: null, recording: false, message: '' };

/**
 * One side's end of the `extras` channel: clipboard text that a user sends on purpose, and the
 * notice that the viewer records the session.
 */
export class ExtrasChannel extends ObservedState<ExtrasState> {
  readonly #allowed: (name: Permission) => boolean;
  readonly #clipboard: ClipboardPort;
  #channel: DataChannelPort | undefined;

  /** `allowed` tells whether the session's granted list names a permission right now. */
  constructor(
    allowed: (name: Permission) => boolean,
    clipboard: ClipboardPort = navigator.clipboard,
  ) {
    super(initialState);
    this.#allowed = allowed;
    this.#clipboard = clipboard;
  }

  /** Takes `channel` as the way to the other side and listens to what arrives on it. */
  attach(channel: DataChannelPort): void {
    this.#channel = channel;
    channel.onmessage = (event) => {
      this.#receive(event.data);
    };
  }

  /** Offers the text on the local clipboard to the other side; `message` tells the outcome. */
  async sendClipboard(): Promise<void> {
    const message = await this.#sendClipboardOutcome();
    this.#update({ message });
  }

  /** Writes the received text to the local clipboard; on failure the text stays for another try. */
  async copyReceived(): Promise<void> {
    const { clip } = this.snapshot();
    if (clip === null) return;
    const written = await this.#clipboard.writeText(clip).then(
      () => true,
      () => false,
    );
    // The text may have been replaced, dismissed or revoked meanwhile; the outcome is then stale.
    if (this.snapshot().clip !== clip) return;
    this.#update(
      written ? { clip: null, message: 'Copied.' } : { message: 'The text could not be copied.' },
    );
  }

  /** Puts away the received text and the last outcome. */
  dismiss(): void {
    this.#update({ clip: null, message: '' });
  }

  /** Tells the other side that a recording started (`on`) or stopped, if the channel is open. */
  announceRecording(on: boolean): void {
    this.#post({ t: 'rec', on });
  }

  /** Drops what a permission that has gone away allowed; an outcome on show stays. */
  revoked(clipboardAllowed: boolean, recordingAllowed: boolean): void {
    const { clip, recording } = this.snapshot();
    this.#update({
      clip: clipboardAllowed ? clip : null,
      recording: recordingAllowed && recording,
    });
  }

  async #sendClipboardOutcome(): Promise<string> {
    // Asked before the read, so a user without the permission is not asked for clipboard access.
    if (!this.#allowed('Clipboard')) return 'Clipboard sharing is switched off.';
    let text: string;
    try {
      text = await this.#clipboard.readText();
    } catch {
      return 'The clipboard could not be read.';
    }
    if (text === '') return 'The clipboard has no text.';
    if (text.length > clipboardTextLimit) return 'That text is too long to send.';
    return this.#post({ t: 'clip', text }) ? 'Clipboard sent.' : 'Not connected yet.';
  }

  /** Sends `message` if the channel is open; answers whether it went out. */
  #post(message: ExtrasMessage): boolean {
    return postJson(this.#channel, message);
  }

  #receive(data: unknown): void {
    if (typeof data !== 'string') return;
    let message: unknown;
    try {
      message = JSON.parse(data);
    } catch {
      return;
    }
    if (typeof message !== 'object' || message === null) return;
    const fields = message as Record<string, unknown>;
    if (fields.t === 'clip') {
      const { text } = fields;
      if (!this.#allowed('Clipboard') || typeof text !== 'string') return;
      if (text.length > clipboardTextLimit) return;
      this.#update({ clip: text, message: '' });
    } else if (fields.t === 'rec') {
      this.#update({ recording: fields.on === true && this.#allowed('Recording') });
    }
  }

  /** Replaces the record with `changes` applied, unless they change nothing. */
  #update(changes: Partial<ExtrasState>): void {
    const current = this.snapshot();
    const next = { ...current, ...changes };
    const same = (Object.keys(next) as (keyof ExtrasState)[]).every(
      (key) => next[key] === current[key],
    );
    if (!same) this.replace(next);
  }
}

import { ObservedState } from '../services/observedState';
import { ChunkReader, type StreamedFile } from './chunkReader';
import { postJson, type DataChannelPort } from './dataChannelPort';
import { safeFileName } from './fileNames';
import { saveToDownloads } from './saveToDownloads';

/** A file travels in binary messages of this many bytes; the last one may be shorter. */
export const chunkBytes = 16384;
/** The largest file that may be sent (100 MiB); the receiver holds it whole in memory. */
export const largestFileBytes = 104857600;
/** The sender holds back while the data channel has more than this many bytes not yet sent. */
export const bufferHighWater = 1000000;
/** How long the held-back sender waits before it looks at the data channel's buffer again. */
export const bufferWaitMs = 20;

/**
 * Where a transfer stands: `asking` (the receiving user decides), `waiting` (the sender waits for
 * that decision), `moving` (bytes flow), then `done` or `failed`.
 */
export type TransferStep = 'asking' | 'waiting' | 'moving' | 'done' | 'failed';

/** The one transfer a side shows, sending or receiving. */
export interface Transfer {
  /** The file name, cleaned. */
  readonly name: string;
  /** The file size in bytes, as offered. */
  readonly size: number;
  /** Bytes sent or received so far. */
  readonly moved: number;
  /** Whether this side receives the file. */
  readonly incoming: boolean;
  readonly step: TransferStep;
  /** What to tell the user under the transfer: how it succeeded or why it failed. */
  readonly message?: string;
}

/** What sending needs of a file: its name, its size and its bytes. A `File` is one. */
export interface OutgoingFile extends StreamedFile {
  readonly name: string;
  readonly size: number;
}

/** The text messages of the protocol, told apart by `t`. */
type WireMessage =
  | { t: 'offer'; name: string; size: number }
  | { t: 'accept' | 'end' | 'done' | 'cancel' }
  | { t: 'reject'; why?: string };

/** One outgoing transfer; a fresh object each time, so a stale loop can tell it is not current. */
interface Source {
  readonly file: OutgoingFile;
}

/** Resolves after `ms` milliseconds. */
function pause(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** Whether `transfer` still runs, so that no other may start on this side. */
function isBusy(transfer: Transfer | null): boolean {
  return transfer !== null && transfer.step !== 'done' && transfer.step !== 'failed';
}

/**
 * One side of file transfer over a session's `files` data channel: either side offers one file
 * at a time, the other side's user accepts or declines, and an accepted file is sent in chunks,
 * held in memory and saved to the Downloads folder once whole. The state is the one transfer on
 * show, or none.
 */
export class FileChannel extends ObservedState<Transfer | null> {
  readonly #allowed: () => boolean;
  readonly #save: (file: Blob, name: string) => void;
  #channel: DataChannelPort | undefined;
  #source: Source | undefined;
  #parts: ArrayBuffer[] = [];

  /**
   * `allowed` tells, each time it is asked, whether the session may transfer files now; `save`
   * stores a received file.
   */
  constructor(allowed: () => boolean, save: (file: Blob, name: string) => void = saveToDownloads) {
    super(null);
    this.#allowed = allowed;
    this.#save = save;
  }

  /** Starts using `channel`: text messages drive the protocol, binary ones are file chunks. */
  attach(channel: DataChannelPort): void {
    this.#channel = channel;
    channel.binaryType = 'arraybuffer';
    channel.onmessage = (event) => {
      const data: unknown = event.data;
      if (typeof data === 'string') this.#onText(data);
      else if (data instanceof ArrayBuffer) this.#onChunk(data);
    };
  }

  /** Offers `file` to the other side; ignored while a transfer runs. */
  send(file: OutgoingFile): void {
    if (isBusy(this.snapshot())) return;
    const name = safeFileName(file.name);
    this.replace({ name, size: file.size, moved: 0, incoming: false, step: 'waiting' });
    if (!this.#allowed()) {
      this.#fail('File transfer is not allowed in this session.');
    } else if (file.size <= 0 || file.size > largestFileBytes) {
      this.#fail('Files up to 100 MB can be sent.');
    } else if (this.#channel?.readyState !== 'open') {
      this.#fail('The connection is not ready yet.');
    } else {
      this.#source = { file };
      this.#post({ t: 'offer', name, size: file.size });
    }
  }

  /** The receiving user accepts the offered file; declines it instead when no longer allowed. */
  accept(): void {
    const transfer = this.snapshot();
    if (transfer?.step !== 'asking') return;
    if (!this.#allowed()) {
      this.decline();
      return;
    }
    // Every way out of a transfer empties `parts`, so none are left over here.
    this.replace({ ...transfer, step: 'moving' });
    this.#post({ t: 'accept' });
  }

  /** The receiving user declines the offered file, which then leaves the screen. */
  decline(): void {
    if (this.snapshot()?.step !== 'asking') return;
    this.#post({ t: 'reject' });
    this.replace(null);
  }

  /** Abandons the running transfer, in either direction. */
  cancel(): void {
    if (!isBusy(this.snapshot())) return;
    this.#post({ t: 'cancel' });
    this.#fail('Cancelled.');
  }

  /** Takes a finished or failed transfer off the screen. */
  dismiss(): void {
    if (!isBusy(this.snapshot())) this.replace(null);
  }

  /** The session is over: a running transfer fails, and the data channel is let go. */
  close(): void {
    if (isBusy(this.snapshot())) this.#fail('The session ended.');
    if (this.#channel !== undefined) this.#channel.onmessage = null;
    this.#channel = undefined;
  }

  #onText(text: string): void {
    let message: unknown;
    try {
      message = JSON.parse(text);
    } catch {
      return; // Not a protocol message.
    }
    if (typeof message !== 'object' || message === null) return;
    const fields = message as Record<string, unknown>;
    const transfer = this.snapshot();
    const outgoing = transfer !== null && !transfer.incoming;
    switch (fields.t) {
      case 'offer':
        this.#onOffer(fields.name, fields.size);
        break;
      case 'accept':
        if (outgoing && transfer.step === 'waiting') void this.#stream(transfer);
        break;
      case 'reject':
        if (outgoing) {
          const why = fields.why;
          this.#fail(
            typeof why === 'string' && why !== '' ? why : 'The other side declined the file.',
          );
        }
        break;
      case 'end':
        if (transfer?.incoming === true && transfer.step === 'moving') this.#complete(transfer);
        break;
      case 'done':
        if (outgoing)
          this.replace({ ...transfer, step: 'done', moved: transfer.size, message: 'Sent.' });
        break;
      case 'cancel':
        if (isBusy(transfer)) this.#fail('The other side cancelled.');
        break;
    }
  }

  #onOffer(name: unknown, size: unknown): void {
    const bytes = Number(size);
    if (!this.#allowed()) {
      this.#post({ t: 'reject', why: 'File transfer is not allowed.' });
    } else if (isBusy(this.snapshot())) {
      this.#post({ t: 'reject', why: 'Another transfer is running.' });
    } else if (!(bytes > 0) || bytes > largestFileBytes) {
      // A missing or unreadable size is NaN, which is not above 0 either.
      this.#post({ t: 'reject', why: 'The file is too large.' });
    } else {
      this.replace({
        name: safeFileName(typeof name === 'string' ? name : ''),
        size: bytes,
        moved: 0,
        incoming: true,
        step: 'asking',
      });
    }
  }

  /** Sends the accepted file chunk by chunk, holding back while the channel's buffer is full. */
  async #stream(transfer: Transfer): Promise<void> {
    const source = this.#source;
    const channel = this.#channel;
    if (source === undefined || channel === undefined) return;
    const { file } = source;
    // Cancels, refusals and the session's end arrive while this waits; the step tells of them.
    const current = () => this.#source === source && this.snapshot()?.step === 'moving';
    this.replace({ ...transfer, step: 'moving' });
    let reader: ChunkReader | undefined;
    try {
      reader = new ChunkReader(file, chunkBytes);
      for (let offset = 0; offset < file.size; offset += chunkBytes) {
        while (channel.bufferedAmount > bufferHighWater) await pause(bufferWaitMs);
        if (!current()) return;
        if (!this.#allowed()) throw new Error('file transfer is no longer allowed');
        const bytes = await reader.next();
        if (!current()) return;
        channel.send(bytes);
        this.#setMoved(offset + bytes.byteLength);
      }
      channel.send(JSON.stringify({ t: 'end' } satisfies WireMessage));
    } catch {
      // A transfer already stopped by other means keeps the reason it has.
      if (!current()) return;
      this.#post({ t: 'cancel' });
      this.#fail('The file could not be sent.');
    } finally {
      reader?.close();
    }
  }

  #onChunk(chunk: ArrayBuffer): void {
    const transfer = this.snapshot();
    if (transfer?.incoming !== true || transfer.step !== 'moving') return;
    const total = transfer.moved + chunk.byteLength;
    if (!this.#allowed() || total > transfer.size) {
      this.#post({ t: 'cancel' });
      this.#fail('The transfer was stopped.');
      return;
    }
    this.#parts.push(chunk);
    this.#setMoved(total);
  }

  #complete(transfer: Transfer): void {
    if (transfer.moved !== transfer.size) {
      this.#fail('The file arrived incomplete.');
      return;
    }
    this.#save(new Blob(this.#parts, { type: 'application/octet-stream' }), transfer.name);
    this.#parts = [];
    this.#post({ t: 'done' });
    this.replace({ ...transfer, step: 'done', message: 'Saved to your Downloads folder.' });
  }

  #setMoved(moved: number): void {
    const transfer = this.snapshot();
    if (transfer !== null) this.replace({ ...transfer, moved });
  }

  /** Sends a text message while the channel is open; otherwise there is no one to tell. */
  #post(message: WireMessage): void {
    postJson(this.#channel, message);
  }

  /** Drops whatever was received and shows the transfer as failed with `text`. */
  #fail(text: string): void {
    this.#parts = [];
    const transfer = this.snapshot();
    if (transfer !== null) this.replace({ ...transfer, step: 'failed', message: text });
  }
}

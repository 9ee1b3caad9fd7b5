/** A file as sending reads it: from its start, as a stream of bytes. A `File` is one. */
export interface StreamedFile {
  stream(): ReadableStream<Uint8Array>;
}

/**
 * Reads a file from its start in chunks of one size (the last may be shorter), each into a
 * buffer of its own that the file's byte stream fills in place. Only the chunk being read is
 * held; reading a slice of the file per chunk instead costs a round trip to the file each time,
 * which made sending several times slower.
 */
export class ChunkReader {
  readonly #reader: ReadableStreamBYOBReader;
  readonly #chunkBytes: number;

  constructor(file: StreamedFile, chunkBytes: number) {
    this.#reader = file.stream().getReader({ mode: 'byob' });
    this.#chunkBytes = chunkBytes;
  }

  /** The next chunk: full unless the file ends first, empty once it has ended. */
  async next(): Promise<ArrayBuffer> {
    let buffer = new ArrayBuffer(this.#chunkBytes);
    let filled = 0;
    while (filled < this.#chunkBytes) {
      // A read may give fewer bytes than asked for, and hands the buffer back in a new view.
      const { done, value } = await this.#reader.read(new Uint8Array(buffer, filled));
      if (value === undefined) break;
      buffer = value.buffer;
      filled += value.byteLength;
      if (done) break;
    }
    return filled === this.#chunkBytes ? buffer : buffer.slice(0, filled);
  }

  /** Lets go of the file; whatever was not read is dropped. */
  close(): void {
    this.#reader.cancel().catch(() => undefined);
  }
}

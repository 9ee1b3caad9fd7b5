import { describe, expect, it, vi } from 'vitest';
import { ChunkReader } from './chunkReader';

/** A file whose byte stream gives `bytes` in pieces of the sizes listed, as a disk read may. */
function pieceByPiece(bytes: Uint8Array, sizes: number[]) {
  const cancel = vi.fn();
  let at = 0;
  const file = {
    stream: () =>
      new ReadableStream({
        type: 'bytes',
        pull(controller) {
          const size = sizes.shift() ?? bytes.length - at;
          if (size === 0 || at === bytes.length) {
            controller.close();
            controller.byobRequest?.respond(0);
            return;
          }
          controller.enqueue(bytes.slice(at, at + size));
          at += size;
        },
        cancel,
      }),
  };
  return { file, cancel };
}

describe('ChunkReader', () => {
  it.each([
    ['in one piece', [40_000]],
    ['in pieces smaller than a chunk', [5_000, 9_000, 3, 20_000, 5_997]],
    ['in pieces that cross chunk boundaries', [16_385, 16_383, 7_232]],
  ])('cuts a file that arrives %s into whole chunks', async (_, sizes) => {
    const bytes = crypto.getRandomValues(new Uint8Array(40_000));
    const reader = new ChunkReader(pieceByPiece(bytes, sizes).file, 16_384);
    const chunks = [await reader.next(), await reader.next(), await reader.next()];
    expect(chunks.map((chunk) => chunk.byteLength)).toEqual([16_384, 16_384, 7_232]);
    expect(new Uint8Array(await new Blob(chunks).arrayBuffer())).toEqual(bytes);
    expect((await reader.next()).byteLength).toBe(0);
  });

  it('lets go of the file when closed', async () => {
    const { file, cancel } = pieceByPiece(new Uint8Array(100), [10]);
    const reader = new ChunkReader(file, 16_384);
    reader.close();
    await vi.waitFor(() => {
      expect(cancel).toHaveBeenCalledOnce();
    });
  });
});

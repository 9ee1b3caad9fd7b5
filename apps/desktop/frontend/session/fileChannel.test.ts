import { File as NodeFile } from 'node:buffer';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDataChannelPair, type FakeDataChannel } from './fakeDataChannelPair';
import {
  bufferHighWater,
  bufferWaitMs,
  chunkBytes,
  FileChannel,
  largestFileBytes,
  type OutgoingFile,
  type Transfer,
} from './fileChannel';

/** Two file channels joined by a data channel pair; each side's permission can be taken away. */
function joined() {
  const [senderEnd, receiverEnd] = fakeDataChannelPair();
  const allowed = { sender: true, receiver: true };
  const saved: { file: Blob; name: string }[] = [];
  const save = (file: Blob, name: string) => {
    saved.push({ file, name });
  };
  const sender = new FileChannel(() => allowed.sender, save);
  const receiver = new FileChannel(() => allowed.receiver, save);
  sender.attach(senderEnd);
  receiver.attach(receiverEnd);
  return { sender, receiver, senderEnd, receiverEnd, allowed, saved };
}

/** Every record `channel` shows from now on, in order. */
function recordsOf(channel: FileChannel): (Transfer | null)[] {
  const records: (Transfer | null)[] = [];
  channel.subscribe(() => records.push(channel.snapshot()));
  return records;
}

/** A file of its own bytes, as far as sending and comparing go. */
interface TestFile extends OutgoingFile {
  arrayBuffer(): Promise<ArrayBuffer>;
}

/**
 * A file of `size` random bytes. The platform's own file is used, since its stream is a byte
 * stream like a browser's; the test environment's is not.
 */
function randomFile(size: number, name = 'photo.jpg'): TestFile {
  return new NodeFile([crypto.getRandomValues(new Uint8Array(size))], name) as TestFile;
}

/** A file of `size` bytes that is never read, so no test allocates that much. */
function unreadFile(size: number, name = 'big.bin'): OutgoingFile {
  return {
    name,
    size,
    stream: () => {
      throw new Error('not read in this test');
    },
  };
}

/** A byte stream whose every read is answered by `pull`. */
function byteStream(pull: (controller: ReadableByteStreamController) => Promise<void>) {
  return new ReadableStream({ type: 'bytes', pull });
}

/** The byte counts of the binary messages `end` sent. */
function chunksSent(end: FakeDataChannel): number[] {
  return end.sent.filter((each) => typeof each === 'number');
}

/** Delivers everything in flight, and everything that answers it, until all is quiet. */
const settle = () => vi.runAllTimersAsync();

/** Delivers `message` as text to `end`, as if the other side had sent it. */
const deliver = (end: FakeDataChannel, message: unknown) => {
  end.receive(JSON.stringify(message));
};

/** Offers a file of `size` bytes from `sender`; answers once the receiver is asked. */
async function offered(size = chunkBytes * 2 + 1) {
  const sides = joined();
  sides.sender.send(randomFile(size));
  await settle();
  return sides;
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('a whole transfer', () => {
  it('offers, streams a file of several chunks in order, saves it and confirms', async () => {
    const { sender, receiver, senderEnd, receiverEnd, saved } = joined();
    const size = chunkBytes * 3 + 5;
    const file = randomFile(size, 'C:\\Pictures\\holiday.jpg');
    const senderRecords = recordsOf(sender);
    const receiverRecords = recordsOf(receiver);

    sender.send(file);
    await settle();
    expect(receiver.snapshot()).toEqual({
      name: 'holiday.jpg',
      size,
      moved: 0,
      incoming: true,
      step: 'asking',
    });
    receiver.accept();
    await settle();

    expect(senderEnd.sentMessages()).toEqual([
      { t: 'offer', name: 'holiday.jpg', size },
      { t: 'end' },
    ]);
    expect(chunksSent(senderEnd)).toEqual([chunkBytes, chunkBytes, chunkBytes, 5]);
    expect(receiverEnd.sentMessages()).toEqual([{ t: 'accept' }, { t: 'done' }]);
    expect(saved).toHaveLength(1);
    expect(saved[0]?.name).toBe('holiday.jpg');
    expect(saved[0]?.file.type).toBe('application/octet-stream');
    const savedBytes = new Uint8Array((await saved[0]?.file.arrayBuffer()) ?? new ArrayBuffer(0));
    expect(savedBytes).toEqual(new Uint8Array(await file.arrayBuffer()));

    const progress = [0, chunkBytes, chunkBytes * 2, chunkBytes * 3, size];
    expect(senderRecords.map((record) => [record?.step, record?.moved])).toEqual([
      ['waiting', 0],
      ...progress.map((moved) => ['moving', moved]),
      ['done', size],
    ]);
    expect(receiverRecords.map((record) => [record?.step, record?.moved])).toEqual([
      ['asking', 0],
      ...progress.map((moved) => ['moving', moved]),
      ['done', size],
    ]);
    expect(sender.snapshot()?.message).toBe('Sent.');
    expect(receiver.snapshot()?.message).toBe('Saved to your Downloads folder.');
  });

  it('asks for binary messages as byte buffers', () => {
    const [end] = fakeDataChannelPair();
    new FileChannel(() => true).attach(end);
    expect(end.binaryType).toBe('arraybuffer');
  });

  it('replaces a finished transfer on show with a new incoming offer', async () => {
    const { sender, receiver } = await offered(10);
    receiver.accept();
    await settle();
    expect(receiver.snapshot()?.step).toBe('done');

    sender.send(randomFile(20, 'second.txt'));
    await settle();
    expect(receiver.snapshot()).toEqual({
      name: 'second.txt',
      size: 20,
      moved: 0,
      incoming: true,
      step: 'asking',
    });
  });
});

describe('starting to send', () => {
  it('offers a file of exactly the largest size', async () => {
    const { sender, receiver, senderEnd } = joined();
    sender.send(unreadFile(largestFileBytes));
    await settle();
    expect(sender.snapshot()?.step).toBe('waiting');
    expect(senderEnd.sentMessages()).toEqual([
      { t: 'offer', name: 'big.bin', size: largestFileBytes },
    ]);
    expect(receiver.snapshot()?.step).toBe('asking');
  });

  it.each([
    {
      allowed: false,
      size: 0,
      open: false,
      message: 'File transfer is not allowed in this session.',
    },
    {
      allowed: true,
      size: largestFileBytes + 1,
      open: true,
      message: 'Files up to 100 MB can be sent.',
    },
    { allowed: true, size: 0, open: true, message: 'Files up to 100 MB can be sent.' },
    { allowed: true, size: -1, open: false, message: 'Files up to 100 MB can be sent.' },
    { allowed: true, size: 10, open: false, message: 'The connection is not ready yet.' },
  ])(
    'fails at once, allowed $allowed, $size bytes, open $open: $message',
    ({ allowed, size, open, message }) => {
      const sides = joined();
      sides.allowed.sender = allowed;
      if (!open) sides.senderEnd.close();
      sides.sender.send(unreadFile(size, '..\\..\\evil<1>.txt'));
      expect(sides.sender.snapshot()).toEqual({
        name: 'evil1.txt',
        size,
        moved: 0,
        incoming: false,
        step: 'failed',
        message,
      });
      expect(sides.senderEnd.sent).toEqual([]);
    },
  );

  it('is not ready before a channel is attached', () => {
    const sender = new FileChannel(() => true);
    sender.send(unreadFile(10));
    expect(sender.snapshot()?.message).toBe('The connection is not ready yet.');
  });

  it('ignores a new file while a transfer runs, and takes one once it failed', async () => {
    const { sender, senderEnd } = await offered();
    const running = sender.snapshot();
    sender.send(randomFile(5, 'other.txt'));
    expect(sender.snapshot()).toBe(running);

    sender.cancel();
    sender.send(randomFile(5, 'other.txt'));
    expect(sender.snapshot()?.step).toBe('waiting');
    expect(senderEnd.sentMessages()).toEqual([
      { t: 'offer', name: 'photo.jpg', size: chunkBytes * 2 + 1 },
      { t: 'cancel' },
      { t: 'offer', name: 'other.txt', size: 5 },
    ]);
  });
});

describe('an incoming offer', () => {
  it.each([
    [
      { name: 'a.txt', size: 12 },
      { name: 'a.txt', size: 12 },
    ],
    [
      { name: 'a.txt', size: '12' },
      { name: 'a.txt', size: 12 },
    ],
    [
      { name: '..\\..\\evil<1>.txt', size: 3 },
      { name: 'evil1.txt', size: 3 },
    ],
    [{ size: 3 }, { name: 'file', size: 3 }],
    [
      { name: 42, size: 3 },
      { name: 'file', size: 3 },
    ],
    [
      { name: '....', size: largestFileBytes },
      { name: 'file', size: largestFileBytes },
    ],
  ])('%j asks the user about %j', (offer, shown) => {
    const { receiver, receiverEnd } = joined();
    deliver(receiverEnd, { t: 'offer', ...offer });
    expect(receiver.snapshot()).toEqual({ ...shown, moved: 0, incoming: true, step: 'asking' });
    expect(receiverEnd.sent).toEqual([]);
  });

  it.each([
    {},
    { size: 'abc' },
    { size: 0 },
    { size: -5 },
    { size: null },
    { size: largestFileBytes + 1 },
  ])('with %j is refused as too large', (offer) => {
    const { receiver, receiverEnd } = joined();
    deliver(receiverEnd, { t: 'offer', name: 'a.txt', ...offer });
    expect(receiver.snapshot()).toBeNull();
    expect(receiverEnd.sentMessages()).toEqual([{ t: 'reject', why: 'The file is too large.' }]);
  });

  it.each([
    { allowed: false, busy: true, size: 0, why: 'File transfer is not allowed.' },
    { allowed: false, busy: false, size: 5, why: 'File transfer is not allowed.' },
    { allowed: true, busy: true, size: 0, why: 'Another transfer is running.' },
    { allowed: true, busy: true, size: 5, why: 'Another transfer is running.' },
  ])(
    'is refused, allowed $allowed, busy $busy, $size bytes: $why',
    ({ allowed, busy, size, why }) => {
      const sides = joined();
      if (busy) deliver(sides.receiverEnd, { t: 'offer', name: 'first.txt', size: 1 });
      const before = sides.receiver.snapshot();
      sides.allowed.receiver = allowed;
      deliver(sides.receiverEnd, { t: 'offer', name: 'second.txt', size });
      expect(sides.receiver.snapshot()).toBe(before);
      expect(sides.receiverEnd.sentMessages()).toEqual([{ t: 'reject', why }]);
    },
  );

  it('from both sides at once is refused by each, and both show why', async () => {
    const { sender, receiver } = joined();
    sender.send(randomFile(5, 'one.txt'));
    receiver.send(randomFile(5, 'two.txt'));
    await settle();
    for (const [side, name] of [
      [sender, 'one.txt'],
      [receiver, 'two.txt'],
    ] as const) {
      expect(side.snapshot()).toEqual({
        name,
        size: 5,
        moved: 0,
        incoming: false,
        step: 'failed',
        message: 'Another transfer is running.',
      });
    }
  });
});

describe('the answer to an offer', () => {
  it('declined clears the receiver and tells the sender', async () => {
    const { sender, receiver, receiverEnd } = await offered();
    receiver.decline();
    expect(receiver.snapshot()).toBeNull();
    expect(receiverEnd.sentMessages()).toEqual([{ t: 'reject' }]);
    await settle();
    expect(sender.snapshot()?.message).toBe('The other side declined the file.');
  });

  it('accepted after the permission went declines instead', async () => {
    const { sender, receiver, receiverEnd, allowed } = await offered();
    allowed.receiver = false;
    receiver.accept();
    expect(receiver.snapshot()).toBeNull();
    expect(receiverEnd.sentMessages()).toEqual([{ t: 'reject' }]);
    await settle();
    expect(sender.snapshot()?.message).toBe('The other side declined the file.');
  });

  it('from a side that may not transfer files shows its reason', async () => {
    const sides = joined();
    sides.allowed.receiver = false;
    sides.sender.send(randomFile(5));
    await settle();
    expect(sides.sender.snapshot()?.message).toBe('File transfer is not allowed.');
    expect(sides.receiver.snapshot()).toBeNull();
  });

  it.each([
    [{ why: 'Not today.' }, 'Not today.'],
    [{ why: '' }, 'The other side declined the file.'],
    [{ why: 7 }, 'The other side declined the file.'],
    [{}, 'The other side declined the file.'],
  ])('refused with %j shows %s', async (fields, message) => {
    const { sender, senderEnd } = await offered();
    deliver(senderEnd, { t: 'reject', ...fields });
    expect(sender.snapshot()).toMatchObject({ step: 'failed', message });
  });
});

/**
 * Offers a file of three chunks and has it accepted while the sender's channel buffer is full,
 * so the stream is held before its first chunk until `release` is called.
 */
async function streaming() {
  const sides = await offered(chunkBytes * 3);
  sides.senderEnd.bufferedAmount = bufferHighWater + 1;
  sides.receiver.accept();
  await vi.advanceTimersByTimeAsync(bufferWaitMs * 5);
  const release = async () => {
    sides.senderEnd.bufferedAmount = 0;
    await settle();
  };
  return { ...sides, release };
}

describe('streaming', () => {
  it('holds back while the channel buffer is above its high-water mark', async () => {
    const { sender, receiver, senderEnd } = await streaming();
    await vi.advanceTimersByTimeAsync(bufferWaitMs * 10);
    expect(chunksSent(senderEnd)).toEqual([]);
    expect(sender.snapshot()).toMatchObject({ step: 'moving', moved: 0 });

    senderEnd.bufferedAmount = bufferHighWater;
    await vi.advanceTimersByTimeAsync(bufferWaitMs);
    expect(chunksSent(senderEnd)).toEqual([chunkBytes, chunkBytes, chunkBytes]);
    await settle();
    expect(receiver.snapshot()?.step).toBe('done');
  });

  it.each([
    ['sender', 'before the answer', offered],
    ['receiver', 'before the answer', offered],
    ['sender', 'while bytes flow', streaming],
    ['receiver', 'while bytes flow', streaming],
  ] as const)(
    'cancelled by the %s %s fails on both sides, and nothing more flows',
    async (cancelling, _, reach) => {
      const sides = await reach();
      const other = cancelling === 'sender' ? 'receiver' : 'sender';
      sides[cancelling].cancel();
      sides.senderEnd.bufferedAmount = 0;
      await settle();
      expect(sides[cancelling].snapshot()).toMatchObject({ step: 'failed', message: 'Cancelled.' });
      expect(sides[other].snapshot()).toMatchObject({
        step: 'failed',
        message: 'The other side cancelled.',
      });
      expect(chunksSent(sides.senderEnd)).toEqual([]);
      expect(sides.saved).toEqual([]);
    },
  );

  it.each([
    {
      case: 'the permission goes',
      file: randomFile(chunkBytes * 3),
      meanwhile: (sides: ReturnType<typeof joined>) => {
        sides.sender.subscribe(() => {
          if ((sides.sender.snapshot()?.moved ?? 0) >= chunkBytes) sides.allowed.sender = false;
        });
      },
      chunks: [chunkBytes],
    },
    {
      case: 'the file cannot be read',
      file: {
        name: 'gone.txt',
        size: 10,
        stream: () =>
          byteStream((controller) => {
            controller.error(new Error('NotReadableError'));
            return Promise.resolve();
          }),
      },
      meanwhile: () => undefined,
      chunks: [],
    },
  ])('fails when $case, and the receiver learns of it', async ({ file, meanwhile, chunks }) => {
    const sides = joined();
    meanwhile(sides);
    sides.sender.send(file);
    await settle();
    sides.receiver.accept();
    await settle();
    expect(sides.sender.snapshot()).toMatchObject({
      step: 'failed',
      message: 'The file could not be sent.',
    });
    expect(chunksSent(sides.senderEnd)).toEqual(chunks);
    expect(sides.senderEnd.sentMessages().at(-1)).toEqual({ t: 'cancel' });
    expect(sides.receiver.snapshot()).toMatchObject({
      step: 'failed',
      message: 'The other side cancelled.',
    });
    expect(sides.saved).toEqual([]);
  });

  it.each([
    ['before the first chunk', 0],
    ['after the last chunk', 3],
  ])('fails when the channel closes %s', async (_, chunksBefore) => {
    const { sender, senderEnd, release } = await streaming();
    if (chunksBefore === 0) senderEnd.close();
    sender.subscribe(() => {
      if (sender.snapshot()?.moved === chunkBytes * chunksBefore) senderEnd.close();
    });
    await release();
    expect(sender.snapshot()).toMatchObject({
      step: 'failed',
      message: 'The file could not be sent.',
    });
    expect(chunksSent(senderEnd)).toEqual(Array<number>(chunksBefore).fill(chunkBytes));
    expect(senderEnd.sentMessages()).toHaveLength(1);
  });

  it('shows a confirmation that arrives after the sender cancelled', async () => {
    const { sender, senderEnd } = await offered(10);
    sender.cancel();
    deliver(senderEnd, { t: 'done' });
    expect(sender.snapshot()).toMatchObject({ step: 'done', moved: 10, message: 'Sent.' });
  });
});

/** One read of a held file, which the test finishes or fails. */
interface HeldRead {
  resolve: (bytes: ArrayBuffer) => void;
  reject: (error: Error) => void;
}

/** A file whose reads wait until the test settles each of them. */
function heldFile(size: number) {
  const reads: HeldRead[] = [];
  const file: OutgoingFile = {
    name: 'held.bin',
    size,
    stream: () =>
      byteStream(
        (controller) =>
          new Promise<void>((pulled) => {
            reads.push({
              resolve: (bytes) => {
                controller.enqueue(new Uint8Array(bytes));
                pulled();
              },
              reject: (error) => {
                controller.error(error);
                pulled();
              },
            });
          }),
      ),
  };
  return { file, reads };
}

describe('a cancel while a chunk is being read', () => {
  it.each([
    [
      'finishes',
      (read: HeldRead) => {
        read.resolve(new ArrayBuffer(chunkBytes));
      },
    ],
    [
      'fails',
      (read: HeldRead) => {
        read.reject(new Error('NotReadableError'));
      },
    ],
  ])('keeps "Cancelled." when the read then %s, and sends no chunk', async (_, settleRead) => {
    const { sender, receiver, senderEnd } = joined();
    const held = heldFile(chunkBytes * 2);
    sender.send(held.file);
    await settle();
    receiver.accept();
    await settle();
    expect(held.reads).toHaveLength(1);

    sender.cancel();
    const cancelled = sender.snapshot();
    for (const read of held.reads) settleRead(read);
    await settle();

    expect(sender.snapshot()).toBe(cancelled);
    expect(cancelled).toMatchObject({ step: 'failed', message: 'Cancelled.', moved: 0 });
    expect(senderEnd.sent.slice(1)).toEqual([JSON.stringify({ t: 'cancel' })]);
    expect(receiver.snapshot()?.message).toBe('The other side cancelled.');
  });

  it('reads nothing more once cancelled while held back', async () => {
    const { sender, receiver, senderEnd } = joined();
    const held = heldFile(chunkBytes * 2);
    senderEnd.bufferedAmount = bufferHighWater + 1;
    sender.send(held.file);
    await settle();
    receiver.accept();
    await vi.advanceTimersByTimeAsync(bufferWaitMs * 5);
    sender.cancel();
    senderEnd.bufferedAmount = 0;
    await settle();
    expect(held.reads).toEqual([]);
    expect(sender.snapshot()?.message).toBe('Cancelled.');
  });

  it('does not let the stopped stream send into the next transfer', async () => {
    const { sender, receiver, senderEnd, saved } = joined();
    const held = heldFile(chunkBytes);
    sender.send(held.file);
    await settle();
    receiver.accept();
    await settle();
    sender.cancel();
    sender.dismiss();
    sender.send(held.file);
    await settle();
    receiver.accept();
    await settle();
    expect(held.reads).toHaveLength(2);

    held.reads[0]?.resolve(new ArrayBuffer(chunkBytes));
    await settle();
    expect(chunksSent(senderEnd)).toEqual([]);
    expect(sender.snapshot()).toMatchObject({ step: 'moving', moved: 0 });

    held.reads[1]?.resolve(new ArrayBuffer(chunkBytes));
    await settle();
    expect(chunksSent(senderEnd)).toEqual([chunkBytes]);
    expect(sender.snapshot()?.step).toBe('done');
    expect(saved).toHaveLength(1);
  });
});

describe('receiving chunks', () => {
  /** A receiver that accepted an injected offer of 10 bytes. */
  function accepting() {
    const sides = joined();
    deliver(sides.receiverEnd, { t: 'offer', name: 'ten.bin', size: 10 });
    sides.receiver.accept();
    return sides;
  }

  it.each([[[]], [[4]], [[4, 5]]])(
    'with %j bytes of 10 at the end fails as incomplete and answers nothing',
    (chunks) => {
      const { receiver, receiverEnd, saved } = accepting();
      for (const length of chunks) receiverEnd.receive(new ArrayBuffer(length));
      deliver(receiverEnd, { t: 'end' });
      expect(receiver.snapshot()).toMatchObject({
        step: 'failed',
        message: 'The file arrived incomplete.',
      });
      expect(receiverEnd.sentMessages()).toEqual([{ t: 'accept' }]);
      expect(saved).toEqual([]);
    },
  );

  it('past the offered size stops the transfer, and the sender hears of it', async () => {
    const { sender, receiver, receiverEnd, senderEnd, saved, release } = await streaming();
    receiverEnd.receive(new ArrayBuffer(chunkBytes * 3 + 1));
    expect(receiver.snapshot()).toMatchObject({
      step: 'failed',
      message: 'The transfer was stopped.',
      moved: 0,
    });
    await release();
    expect(receiverEnd.sentMessages()).toEqual([{ t: 'accept' }, { t: 'cancel' }]);
    expect(sender.snapshot()).toMatchObject({
      step: 'failed',
      message: 'The other side cancelled.',
    });
    expect(chunksSent(senderEnd)).toEqual([]);
    expect(saved).toEqual([]);
  });

  it('after the permission went stops the transfer, and the sender hears of it', async () => {
    const sides = joined();
    sides.receiver.subscribe(() => {
      if ((sides.receiver.snapshot()?.moved ?? 0) >= chunkBytes) sides.allowed.receiver = false;
    });
    sides.sender.send(randomFile(chunkBytes * 3));
    await settle();
    sides.receiver.accept();
    await settle();
    expect(sides.receiver.snapshot()).toMatchObject({
      step: 'failed',
      message: 'The transfer was stopped.',
      moved: chunkBytes,
    });
    expect(sides.receiverEnd.sentMessages()).toEqual([{ t: 'accept' }, { t: 'cancel' }]);
    expect(sides.sender.snapshot()).toMatchObject({
      step: 'failed',
      message: 'The other side cancelled.',
    });
    expect(sides.saved).toEqual([]);
  });
});

describe('the next transfer', () => {
  it.each([
    ['stopped', 'Cancelled.'],
    ['finished', 'Saved to your Downloads folder.'],
  ])('after one that %s saves only its own bytes', async (_, firstMessage) => {
    const sides = await offered(chunkBytes * 3);
    if (firstMessage === 'Cancelled.') {
      sides.receiver.subscribe(() => {
        if (sides.receiver.snapshot()?.moved === chunkBytes) sides.receiver.cancel();
      });
    }
    sides.receiver.accept();
    await settle();
    expect(sides.receiver.snapshot()?.message).toBe(firstMessage);

    const second = randomFile(10, 'second.bin');
    sides.sender.send(second);
    await settle();
    sides.receiver.accept();
    await settle();
    const last = sides.saved.at(-1);
    expect(last?.name).toBe('second.bin');
    const savedBytes = (await last?.file.arrayBuffer()) ?? new ArrayBuffer(0);
    expect(new Uint8Array(savedBytes)).toEqual(new Uint8Array(await second.arrayBuffer()));
  });
});

describe('messages out of place', () => {
  it.each([
    'not json',
    '',
    '42',
    'null',
    '"offer"',
    '[]',
    '{"t":"bogus"}',
    '{"name":"a.txt","size":5}',
    JSON.stringify({ t: 'accept' }),
    JSON.stringify({ t: 'reject' }),
    JSON.stringify({ t: 'end' }),
    JSON.stringify({ t: 'done' }),
  ])('%s is ignored while the receiver is asked, and while idle', async (text) => {
    const { receiver, receiverEnd } = await offered();
    const idle = joined();
    const asking = receiver.snapshot();
    const calls = vi.fn();
    idle.receiver.subscribe(calls);
    receiverEnd.receive(text);
    idle.receiverEnd.receive(text);
    expect(receiver.snapshot()).toBe(asking);
    expect(receiverEnd.sent).toEqual([]);
    expect(idle.receiver.snapshot()).toBeNull();
    expect(calls).not.toHaveBeenCalled();
  });

  it.each(['done', 'failed'] as const)(
    'a cancel from the other side leaves a transfer that is %s as it is',
    async (step) => {
      const { sender, receiver, senderEnd } = await offered(10);
      if (step === 'done') receiver.accept();
      else sender.cancel();
      await settle();
      const before = sender.snapshot();
      expect(before?.step).toBe(step);
      deliver(senderEnd, { t: 'cancel' });
      expect(sender.snapshot()).toBe(before);
    },
  );

  it('a chunk is ignored unless the receiver takes bytes', async () => {
    const { sender, receiver, senderEnd, receiverEnd } = await offered(10);
    const asking = receiver.snapshot();
    const waiting = sender.snapshot();
    receiverEnd.receive(new ArrayBuffer(4));
    senderEnd.receive(new ArrayBuffer(4));
    expect(receiver.snapshot()).toBe(asking);
    expect(sender.snapshot()).toBe(waiting);
  });
});

describe('the user operations', () => {
  /** Each side in each step it can be in. */
  const steps = {
    none: () => Promise.resolve(joined().sender),
    waiting: async () => (await offered()).sender,
    asking: async () => (await offered()).receiver,
    moving: async () => (await streaming()).receiver,
    done: async () => {
      const sides = await offered(10);
      sides.receiver.accept();
      await settle();
      return sides.sender;
    },
    failed: async () => {
      const sides = await offered();
      sides.sender.cancel();
      return sides.sender;
    },
  };
  const busy = ['waiting', 'asking', 'moving'] as const;
  const idle = ['none', 'done', 'failed'] as const;

  it.each(busy)('close while %s fails with "The session ended."', async (step) => {
    const channel = await steps[step]();
    channel.close();
    expect(channel.snapshot()).toMatchObject({ step: 'failed', message: 'The session ended.' });
  });

  it.each(idle)('close while %s leaves the record as it is', async (step) => {
    const channel = await steps[step]();
    const before = channel.snapshot();
    channel.close();
    expect(channel.snapshot()).toBe(before);
  });

  it('close stops listening to the channel', () => {
    const { receiver, receiverEnd } = joined();
    receiver.close();
    deliver(receiverEnd, { t: 'offer', name: 'late.txt', size: 5 });
    expect(receiver.snapshot()).toBeNull();
    expect(receiverEnd.sent).toEqual([]);
  });

  it.each(busy)('dismiss while %s does nothing', async (step) => {
    const channel = await steps[step]();
    const before = channel.snapshot();
    channel.dismiss();
    expect(channel.snapshot()).toBe(before);
  });

  it.each(['done', 'failed'] as const)('dismiss while %s clears the record', async (step) => {
    const channel = await steps[step]();
    channel.dismiss();
    expect(channel.snapshot()).toBeNull();
  });

  it.each(idle)('cancel while %s does nothing', async (step) => {
    const channel = await steps[step]();
    const before = channel.snapshot();
    channel.cancel();
    expect(channel.snapshot()).toBe(before);
  });

  it.each(['none', 'waiting', 'moving', 'done', 'failed'] as const)(
    'accept and decline while %s do nothing',
    async (step) => {
      const channel = await steps[step]();
      const before = channel.snapshot();
      channel.accept();
      channel.decline();
      expect(channel.snapshot()).toBe(before);
    },
  );
});

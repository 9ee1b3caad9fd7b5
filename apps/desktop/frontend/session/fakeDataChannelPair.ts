import type { DataChannelPort } from './dataChannelPort';

/**
 * One end of two joined data channels, for tests. As with a real channel, what one end sends
 * arrives at the other later (in a task of its own, in order), binary messages arrive as a copy
 * in the form `binaryType` asks for, and sending on a channel that is not open throws.
 */
export class FakeDataChannel implements DataChannelPort {
  readyState: RTCDataChannelState = 'open';
  /** Set by the test to hold a sender back; nothing empties it by itself. */
  bufferedAmount = 0;
  binaryType: BinaryType = 'blob';
  onmessage: ((event: MessageEvent) => void) | null = null;
  /** Everything this end sent, in order: texts as they were, binary data as byte counts. */
  readonly sent: (string | number)[] = [];
  other: FakeDataChannel | undefined;

  send(data: string | ArrayBuffer): void {
    if (this.readyState !== 'open') {
      throw new DOMException('the data channel is not open', 'InvalidStateError');
    }
    this.sent.push(typeof data === 'string' ? data : data.byteLength);
    const copy = typeof data === 'string' ? data : data.slice(0);
    const receiver = this.other;
    setTimeout(() => {
      receiver?.receive(copy);
    }, 0);
  }

  /** The texts this end sent, parsed as JSON; binary messages are left out. */
  sentMessages(): unknown[] {
    return this.sent
      .filter((each) => typeof each === 'string')
      .map((each): unknown => JSON.parse(each));
  }

  /** Closes both ends, as when the peer connection closes. */
  close(): void {
    this.readyState = 'closed';
    if (this.other !== undefined) this.other.readyState = 'closed';
  }

  /** Delivers `data` as if the other end had sent it. */
  receive(data: string | ArrayBuffer): void {
    if (this.readyState !== 'open') return;
    const delivered =
      typeof data === 'string' || this.binaryType === 'arraybuffer' ? data : new Blob([data]);
    this.onmessage?.(new MessageEvent('message', { data: delivered }));
  }
}

/** Two channel ends joined to each other, as the two sides of a session see `files` or `extras`. */
export function fakeDataChannelPair(): [FakeDataChannel, FakeDataChannel] {
  const one = new FakeDataChannel();
  const two = new FakeDataChannel();
  one.other = two;
  two.other = one;
  return [one, two];
}

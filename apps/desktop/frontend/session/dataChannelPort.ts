/**
 * The parts of an open data channel that the file and extras channels use; a real
 * `RTCDataChannel` is one.
 */
export interface DataChannelPort {
  readonly readyState: RTCDataChannelState;
  /** Bytes handed to `send` and not yet on the wire. */
  readonly bufferedAmount: number;
  binaryType: BinaryType;
  onmessage: ((event: MessageEvent) => void) | null;
  /** Throws when the channel is not open. */
  send(data: string | ArrayBuffer): void;
}

/**
 * Sends `message` as JSON text while `channel` is open; answers whether it went out. A message
 * for a channel that is missing or not open, or that an open channel refuses because its send
 * queue is full, is dropped.
 */
export function postJson(channel: DataChannelPort | undefined, message: object): boolean {
  if (channel?.readyState !== 'open') return false;
  try {
    channel.send(JSON.stringify(message));
    return true;
  } catch {
    return false;
  }
}

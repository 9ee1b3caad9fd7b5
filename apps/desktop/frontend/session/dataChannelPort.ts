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

import { vi } from 'vitest';
import type { ApiClient } from '../services/apiClient';
import type { Session } from '../services/records';
import type {
  HubEventName,
  HubEvents,
  HubHandler,
  SignalMessage,
  SignalType,
} from '../services/sessionHub';
import { FakeDataChannel, fakeDataChannelPair } from './fakeDataChannelPair';
import type { OutgoingFile } from './fileChannel';
import type { Role, SignalHub } from './peerLink';

/** The session every fake here belongs to. */
export const sessionId = 's-1';

/** Lets every pending promise and channel delivery settle, without moving the (fake) clock. */
export const flush = () => vi.advanceTimersByTimeAsync(0);

/** A file offered but never accepted, so its bytes are never read. */
export const waitingFile: OutgoingFile = {
  name: 'notes.txt',
  size: 5,
  stream: () => {
    throw new Error('not read in this test');
  },
};

/** The ICE servers the fake service hands out. */
export const configuration: RTCConfiguration = {
  iceServers: [{ urls: 'turn:127.0.0.1:3478', username: 'u', credential: 'c' }],
};

/** A promise, and the two ways the test settles it. */
export interface Deferred<T = void> {
  readonly promise: Promise<T>;
  readonly resolve: (value: T) => void;
  readonly reject: (failure: unknown) => void;
}

/** A hand-made promise that the test settles, with a `T` when it has one. */
export function deferred<T = void>(): Deferred<T> {
  let resolve: (value: T) => void = () => undefined;
  let reject: (failure: unknown) => void = () => undefined;
  const promise = new Promise<T>((settle, fail) => {
    resolve = settle;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/** A session description as a peer connection holds it: it turns back into its init record. */
interface HeldDescription extends RTCSessionDescriptionInit {
  toJSON(): RTCSessionDescriptionInit;
}

/** A data channel the fake peer connection made, with the other side's end. */
export interface MadeChannel {
  readonly label: string;
  readonly options: RTCDataChannelInit | undefined;
  /** The end the engine was given. */
  readonly near: FakeDataChannel;
  /** The other side's end: what the engine sends arrives here, what it sends arrives there. */
  readonly far: FakeDataChannel;
}

/** An RTP sender whose encoding parameters the test reads. */
export class FakeSender {
  readonly parameters: { encodings: RTCRtpEncodingParameters[] } = { encodings: [{}] };
  readonly getParameters = vi.fn(() => this.parameters);
  readonly setParameters = vi.fn<(parameters: unknown) => Promise<void>>(() => Promise.resolve());

  constructor(
    readonly track: MediaStreamTrack,
    readonly streams: readonly MediaStream[],
  ) {}
}

/** A data channel end with the label the other side gave it, as `datachannel` hands it over. */
export function labelledChannel(label: string): FakeDataChannel & { readonly label: string } {
  return Object.assign(new FakeDataChannel(), { label });
}

/**
 * A peer connection the test drives. Like a real one it refuses a candidate before a remote
 * description exists, refuses to describe itself once closed, moves its signalling state with
 * each description, and closing it fires no state change. `steps` records what the engine asked
 * of it, in order.
 */
export class FakePeerConnection extends EventTarget {
  remoteDescription: RTCSessionDescriptionInit | null = null;
  localDescription: HeldDescription | null = null;
  signalingState: RTCSignalingState = 'stable';
  connectionState: RTCPeerConnectionState = 'new';
  readonly added: RTCIceCandidateInit[] = [];
  readonly steps: string[] = [];
  readonly channels: MadeChannel[] = [];
  readonly senders: FakeSender[] = [];
  statsEntries: Record<string, unknown>[] = [];
  /** When set, setting a remote description waits for it. */
  descriptionGate: Promise<void> | undefined;
  /** When set, adding a candidate waits for it. */
  candidateGate: Promise<void> | undefined;
  readonly close = vi.fn(() => {
    this.connectionState = 'closed';
    this.signalingState = 'closed';
  });

  readonly createOffer = vi.fn(async (): Promise<RTCSessionDescriptionInit> => {
    this.#refuseWhenClosed();
    this.steps.push('create offer');
    await Promise.resolve();
    return description('offer');
  });

  readonly createAnswer = vi.fn(async (): Promise<RTCSessionDescriptionInit> => {
    this.#refuseWhenClosed();
    this.steps.push('create answer');
    await Promise.resolve();
    return description('answer');
  });

  readonly createDataChannel = vi.fn((label: string, options?: RTCDataChannelInit) => {
    this.steps.push(`channel ${label}`);
    const [near, far] = fakeDataChannelPair();
    this.channels.push({ label, options, near, far });
    return near as unknown as RTCDataChannel;
  });

  readonly addTrack = vi.fn((track: MediaStreamTrack, ...streams: MediaStream[]) => {
    this.steps.push(`track ${track.kind}`);
    const sender = new FakeSender(track, streams);
    this.senders.push(sender);
    return sender as unknown as RTCRtpSender;
  });

  readonly removeTrack = vi.fn();

  constructor(readonly configuration: RTCConfiguration) {
    super();
  }

  async setLocalDescription(given: RTCSessionDescriptionInit): Promise<void> {
    this.#refuseWhenClosed();
    this.steps.push(`local ${given.type}`);
    await Promise.resolve();
    this.#refuseWhenClosed();
    const held = { ...given };
    this.localDescription = { ...held, toJSON: () => held };
    this.signalingState = given.type === 'offer' ? 'have-local-offer' : 'stable';
  }

  async setRemoteDescription(given: RTCSessionDescriptionInit): Promise<void> {
    if (!('type' in given)) throw new TypeError('not a session description');
    await this.descriptionGate;
    this.steps.push(`remote ${given.type}`);
    this.remoteDescription = given;
    this.signalingState = given.type === 'offer' ? 'have-remote-offer' : 'stable';
  }

  async addIceCandidate(candidate: RTCIceCandidateInit): Promise<void> {
    if (this.remoteDescription === null) throw new DOMException('no remote description');
    await this.candidateGate;
    this.added.push(candidate);
  }

  getStats(): Promise<Map<string, Record<string, unknown>>> {
    return Promise.resolve(new Map(this.statsEntries.map((entry, at) => [String(at), entry])));
  }

  /** The channel the engine made under `label`; fails the test when there is none. */
  channel(label: string): MadeChannel {
    const made = this.channels.find((each) => each.label === label);
    if (made === undefined) throw new Error(`no data channel "${label}" was made`);
    return made;
  }

  /** The sender of the engine's track of `kind`; fails the test when there is none. */
  sender(kind: string): FakeSender {
    const found = this.senders.find((each) => each.track.kind === kind);
    if (found === undefined) throw new Error(`no ${kind} track was added`);
    return found;
  }

  changeState(state: RTCPeerConnectionState): void {
    this.connectionState = state;
    this.dispatchEvent(new Event('connectionstatechange'));
  }

  /** Reports a local candidate, or the end of gathering for null. */
  findCandidate(candidate: RTCIceCandidateInit | null): void {
    const event = Object.assign(new Event('icecandidate'), {
      candidate: candidate === null ? null : { toJSON: () => candidate },
    });
    this.dispatchEvent(event);
  }

  /** A data channel the other side made arrives. */
  receiveChannel(channel: FakeDataChannel & { readonly label: string }): void {
    this.dispatchEvent(Object.assign(new Event('datachannel'), { channel }));
  }

  /** A remote track arrives in `streams`. */
  receiveTrack(track: MediaStreamTrack, streams: readonly MediaStream[]): void {
    this.dispatchEvent(Object.assign(new Event('track'), { track, streams }));
  }

  #refuseWhenClosed(): void {
    if (this.signalingState === 'closed') {
      throw new DOMException('the peer connection is closed', 'InvalidStateError');
    }
  }
}

/** A session description of `type`, as the fake peer connections make them. */
export function description(type: RTCSdpType): RTCSessionDescriptionInit {
  return { type, sdp: `v=0 ${type}` };
}

/** The peer connection factory of one link, and the fake it made once it has made one. */
export function fakePeerConnections() {
  const made: FakePeerConnection[] = [];
  const create = (given: RTCConfiguration) => {
    const pc = new FakePeerConnection(given);
    made.push(pc);
    return pc as unknown as RTCPeerConnection;
  };
  const last = (): FakePeerConnection => {
    const pc = made.at(-1);
    if (pc === undefined) throw new Error('no peer connection was made');
    return pc;
  };
  return { create, last };
}

/**
 * The session hub as far as links and screens use it: `deliver` hands a signal to every handler
 * and waits for them, `emit` hands any other event on.
 */
export class FakeHub implements SignalHub {
  readonly handlers = new Set<HubHandler<'signal'>>();
  /** The handlers of every other event, by name. */
  readonly events = new Map<HubEventName, Set<(argument: never) => unknown>>();
  readonly signal = vi.fn<(id: string, type: SignalType, payload: string) => Promise<void>>(() =>
    Promise.resolve(),
  );

  on: SignalHub['on'] = (event, handler) => {
    if (event === 'signal') this.handlers.add(handler as HubHandler<'signal'>);
    else this.#others(event).add(handler);
  };

  off: SignalHub['off'] = (event, handler) => {
    if (event === 'signal') this.handlers.delete(handler as HubHandler<'signal'>);
    else this.#others(event).delete(handler);
  };

  emit<E extends Exclude<HubEventName, 'signal'>>(event: E, argument: HubEvents[E]): void {
    for (const handler of [...this.#others(event)]) handler(argument as never);
  }

  /** How many handlers are on, of every event. */
  listening(): number {
    return [...this.events.values()].reduce((sum, set) => sum + set.size, this.handlers.size);
  }

  #others(event: HubEventName): Set<(argument: never) => unknown> {
    let set = this.events.get(event);
    if (set === undefined) {
      set = new Set();
      this.events.set(event, set);
    }
    return set;
  }

  async deliver(type: string, role: Role, data: unknown, id = sessionId): Promise<void> {
    await this.deliverRaw({
      sessionId: id,
      type: type as SignalType,
      payload: JSON.stringify({ role, data }),
    });
  }

  async deliverRaw(message: SignalMessage): Promise<void> {
    await Promise.all([...this.handlers].map((handler) => Promise.resolve(handler(message))));
  }

  /** The data of every message of `type` sent so far, unwrapped from its envelope. */
  sent(type: SignalType): unknown[] {
    return this.signal.mock.calls
      .filter(([, sentType]) => sentType === type)
      .map(([, , payload]): unknown => JSON.parse(payload));
  }
}

/** A read of the session that never settles, so that no poll acts while a test looks elsewhere. */
export const unanswered = 'unanswered';

export type SessionAnswer = Partial<Session> | Error | typeof unanswered;

/**
 * The service: the ICE servers, then the session as `answers` give it, one per read, and as
 * `otherwise` gives it once they run out.
 */
export function fakeService(
  answers: SessionAnswer[] = [],
  otherwise: SessionAnswer = { status: 'Active', granted: 'ScreenView' },
) {
  const get = vi.fn((path: string): Promise<unknown> => {
    if (path === '/sessions/ice-servers') return Promise.resolve(configuration);
    const answer = answers.shift() ?? otherwise;
    if (answer === unanswered) return new Promise(() => undefined);
    return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
  });
  const post = vi.fn<(path: string) => Promise<unknown>>(() => Promise.resolve(undefined));
  /** The session reads so far, leaving out the ICE servers. */
  const sessionReads = () =>
    get.mock.calls.filter(([path]) => path === `/sessions/${sessionId}`).length;
  return { api: { get, post } as unknown as ApiClient, get, post, sessionReads };
}

import { errorText, type ApiClient } from '../services/apiClient';
import type { InputEvent } from '../services/inputEvent';
import { ObservedState } from '../services/observedState';
import { hasPermission } from '../services/permissions';
import type { Session } from '../services/records';
import { sessions } from '../services/resources';
import type { HubEvents } from '../services/sessionHub';
import {
  connectFailedText,
  endReasonOf,
  type LinkStats,
  type PeerLinkContext,
  type SignalHub,
} from './peerLink';
import type { PictureSize, Point } from './pictureMapping';
import { sampleStats } from './statsSampler';
import type { ViewerSession } from './viewerSession';

/** The screen reads the session this often, besides when the hub says it changed. */
export const viewerPollMs = 4_000;
/** The session clock and the request's countdown move on this often. */
export const viewerClockMs = 1_000;
/** The owner has this long to answer, as the request's countdown shows. */
export const answerCountdownSeconds = 120;
/** Moves closer together than this are dropped, so at most 25 a second go out. */
export const moveGapMs = 40;

/** Where the screen stands: the owner has yet to accept, the link is being made, the picture shows. */
export type ViewerPhase = 'waiting' | 'connecting' | 'connected';

/** How the screen closed, reported exactly once. */
export interface ViewerClose {
  /** The picture was showing when the screen closed. */
  readonly connected: boolean;
  /** An end reason code, or the text of a failed start. */
  readonly reason: string;
}

export interface ViewerScreenState {
  readonly phase: ViewerPhase;
  /** The watching side, once the service has said the session is active. */
  readonly session: ViewerSession | null;
  /** The session's granted permissions, as the last read found them. */
  readonly granted: string;
  /** When the session must end, in milliseconds since the epoch; null when it need not. */
  readonly deadline: number | null;
  /** The seconds the owner has left to answer, as shown. */
  readonly countdown: number;
  /** The seconds the picture has been showing. */
  readonly elapsed: number;
  /** The time of day at the last tick of the clock, in milliseconds since the epoch. */
  readonly now: number;
  readonly stream: MediaStream | null;
  readonly hasAudio: boolean;
  /** The person's sound switch; the picture is audible only while the session grants sound. */
  readonly soundOn: boolean;
  readonly recording: boolean;
  readonly statisticsOpen: boolean;
  /** The last reading of the link; null before the first. */
  readonly statistics: LinkStats | null;
  /** The size of the received picture, once the video knows it. */
  readonly picture: PictureSize | null;
  readonly toolbarCollapsed: boolean;
  /** Why the last action failed, such as a recording that could not start; empty otherwise. */
  readonly message: string;
}

/** Something recording the received picture, saved once it stops. */
export interface Recording {
  stop(): void;
}

/** What the screen works with. */
export interface ViewerScreenServices {
  readonly api: ApiClient;
  readonly hub: SignalHub;
  readonly sessionId: string;
  /** The remote computer's ID, white space removed: it names the recordings. */
  readonly remoteId: string;
  /** Given for a session that began before its owner answered; see `PeerLinkContext`. */
  readonly ownerAnswerMs?: number | undefined;
  readonly startViewer: (
    context: PeerLinkContext,
    onStream: (stream: MediaStream) => void,
  ) => Promise<ViewerSession>;
  /** Starts recording `stream` into a file named from `prefix`; throws when it cannot. */
  readonly record: (stream: MediaStream, prefix: string) => Recording;
  readonly leaveFullScreen: () => Promise<void>;
  /** A monotonic clock in milliseconds. */
  readonly now: () => number;
}

/** The window as far as the screen listens to it: a button let go anywhere, focus lost. */
export type ViewerWindow = Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;

const initial: ViewerScreenState = {
  phase: 'waiting',
  session: null,
  granted: '',
  deadline: null,
  countdown: answerCountdownSeconds,
  elapsed: 0,
  now: 0,
  stream: null,
  hasAudio: false,
  soundOn: false,
  recording: false,
  statisticsOpen: false,
  statistics: null,
  picture: null,
  toolbarCollapsed: false,
  message: '',
};

/** The received sound is heard only while the person wants it, it is granted and it exists. */
export function isAudible(state: ViewerScreenState): boolean {
  return state.soundOn && state.hasAudio && hasPermission(state.granted, 'Audio');
}

/** The time a session record says it must end by, in milliseconds since the epoch. */
function deadlineOf(record: Session): number | null {
  const text = record.mustEndAtUtc;
  if (text === null || text === '') return null;
  const time = Date.parse(text);
  return Number.isNaN(time) ? null : time;
}

/** One start of the screen: what arrives for a start that has been torn down is passed over. */
interface Run {
  live: boolean;
}

/**
 * The screen of a session this computer watches, from the request until the end: it follows
 * the session at the service and through the hub, starts the viewer session once the owner has
 * accepted, turns the person's pointer and keys into input events, and records on request. It
 * reports how it closed once, through `onClose`.
 */
export class ViewerScreen extends ObservedState<ViewerScreenState> {
  readonly #services: ViewerScreenServices;
  #onClose: (close: ViewerClose) => void = () => undefined;
  #started = false;
  #closed = false;
  #recorder: Recording | undefined;
  #stopSampling: (() => void) | undefined;
  #lastMoveAt: number | undefined;
  readonly #heldKeys = new Set<string>();
  readonly #heldButtons = new Set<number>();
  #readsStarted = 0;
  #latestRead = 0;

  constructor(services: ViewerScreenServices) {
    super(initial);
    this.#services = services;
  }

  /**
   * Starts following the session and listening to `target` (the window); `onClose` is told how
   * the screen closed, once. Answers the tear-down, which stops the viewer session, a running
   * recording (saved, without telling the host), every timer and every listener.
   */
  start(target: ViewerWindow, onClose: (close: ViewerClose) => void): () => void {
    const { hub } = this.#services;
    this.#onClose = onClose;
    const run: Run = { live: true };
    const read = () => void this.#read(run);
    const onChanged = ({ id }: HubEvents['sessionApproved']) => {
      if (id === this.#services.sessionId) read();
    };
    const onEnded = ({ id, reason }: HubEvents['sessionEnded']) => {
      if (id === this.#services.sessionId) this.#close(reason);
    };
    const onButtonUp = (event: Event) => {
      this.buttonUp((event as MouseEvent).button);
    };
    const onBlur = () => {
      this.releaseHeld();
    };
    const pollTimer = setInterval(read, viewerPollMs);
    const clockTimer = setInterval(() => {
      this.#tick();
    }, viewerClockMs);
    hub.on('sessionApproved', onChanged);
    hub.on('permissionsChanged', onChanged);
    hub.on('sessionEnded', onEnded);
    target.addEventListener('mouseup', onButtonUp);
    target.addEventListener('blur', onBlur);

    const stop = () => {
      run.live = false;
      clearInterval(pollTimer);
      clearInterval(clockTimer);
      hub.off('sessionApproved', onChanged);
      hub.off('permissionsChanged', onChanged);
      hub.off('sessionEnded', onEnded);
      target.removeEventListener('mouseup', onButtonUp);
      target.removeEventListener('blur', onBlur);
      this.#stopSampling?.();
      this.#stopSampling = undefined;
      this.#recorder?.stop();
      this.#recorder = undefined;
      this.snapshot().session?.stop();
      this.#started = false;
      this.#lastMoveAt = undefined;
      this.#heldKeys.clear();
      this.#heldButtons.clear();
      this.#onClose = () => undefined;
      this.replace(initial);
    };
    this.#update({ now: Date.now() });
    read();
    return stop;
  }

  /** The video has the picture's size, first or anew: the picture is showing. */
  pictureShown(picture: PictureSize): void {
    if (picture.width === 0 || picture.height === 0) return;
    const { phase } = this.snapshot();
    this.#update({ picture, phase: phase === 'connecting' ? 'connected' : phase });
  }

  /** "End" or "Cancel request": the service is told, without waiting for its answer. */
  end(): void {
    sessions.end(this.#services.api, this.#services.sessionId).catch(() => undefined);
    this.#close('ended_by_viewer');
  }

  dismissMessage(): void {
    this.#update({ message: '' });
  }

  toggleSound(): void {
    this.#update({ soundOn: !this.snapshot().soundOn });
  }

  toggleToolbar(): void {
    this.#update({ toolbarCollapsed: !this.snapshot().toolbarCollapsed });
  }

  toggleStatistics(): void {
    this.#update({ statisticsOpen: !this.snapshot().statisticsOpen });
    this.#sampleWhileOpen();
  }

  /** Starts a recording, telling the host, or stops the one that runs. */
  toggleRecording(): void {
    if (this.#recorder !== undefined) {
      this.#stopRecording();
      return;
    }
    const { stream, session, granted } = this.snapshot();
    if (stream === null || session === null || !hasPermission(granted, 'Recording')) return;
    try {
      this.#recorder = this.#services.record(stream, `corvane-${this.#services.remoteId}`);
    } catch (failure) {
      this.#update({ message: errorText(failure) });
      return;
    }
    session.extras.announceRecording(true);
    this.#update({ recording: true, message: '' });
  }

  /** The pointer moved to `point` of the picture (none over a bar); surplus moves are dropped. */
  pointerMove(point: Point | undefined): void {
    if (point === undefined) return;
    const now = this.#services.now();
    if (this.#lastMoveAt !== undefined && now - this.#lastMoveAt <= moveGapMs) return;
    this.#lastMoveAt = now;
    this.#send({ type: 'move', ...point });
  }

  /**
   * A button went down at `point` of the picture: the exact point goes first, so the click lands
   * there whatever moves were dropped. Answers whether it was taken (not over a bar).
   */
  buttonDown(button: number, point: Point | undefined): boolean {
    if (point === undefined) return false;
    this.#heldButtons.add(button);
    this.#send({ type: 'move', ...point });
    this.#send({ type: 'button', button, down: true });
    return true;
  }

  /** A button came up anywhere: it is let go if it went down over the picture. */
  buttonUp(button: number): void {
    if (!this.#heldButtons.delete(button)) return;
    this.#send({ type: 'button', button, down: false });
  }

  /** The wheel turned: two steps towards the person (down) or away from them, or none. */
  wheel(deltaY: number): void {
    this.#send({ type: 'wheel', delta: deltaY > 0 ? 2 : deltaY < 0 ? -2 : 0 });
  }

  keyDown(key: string): void {
    this.#heldKeys.add(key);
    this.#send({ type: 'key', key, down: true });
  }

  /** Sent also for a key never seen going down, which may have gone down elsewhere. */
  keyUp(key: string): void {
    this.#heldKeys.delete(key);
    this.#send({ type: 'key', key, down: false });
  }

  /**
   * The picture lost the keyboard, or the window lost focus: whatever is held is let go, or it
   * would stay held on the remote computer. Keys first, then buttons.
   */
  releaseHeld(): void {
    for (const key of this.#heldKeys) this.#send({ type: 'key', key, down: false });
    this.#heldKeys.clear();
    for (const button of this.#heldButtons) this.#send({ type: 'button', button, down: false });
    this.#heldButtons.clear();
  }

  #send(event: InputEvent): void {
    this.snapshot().session?.input(event);
  }

  /** Reads the session; an answer older than one already taken in is passed over. */
  async #read(run: Run): Promise<void> {
    const { api, sessionId } = this.#services;
    this.#readsStarted += 1;
    const number = this.#readsStarted;
    let record: Session;
    try {
      record = await sessions.get(api, sessionId);
    } catch {
      // The link has supervision of its own; the next read may do better.
      return;
    }
    if (!run.live || number < this.#latestRead) return;
    this.#latestRead = number;
    const { granted } = record;
    const { session, granted: before } = this.snapshot();
    this.#update({
      granted,
      now: Date.now(),
      deadline: deadlineOf(record),
    });
    if (granted !== before) {
      session?.setGranted(granted);
      if (this.#recorder !== undefined && !hasPermission(granted, 'Recording')) {
        this.#stopRecording();
      }
    }
    if (record.status === 'Active') void this.#startSession(run);
    else if (record.status !== 'Pending') this.#close(endReasonOf(record.endReason));
  }

  async #startSession(run: Run): Promise<void> {
    if (this.#started) return;
    this.#started = true;
    this.#update({ phase: 'connecting' });
    const { hub, api, sessionId, ownerAnswerMs } = this.#services;
    let session: ViewerSession;
    try {
      session = await this.#services.startViewer(
        {
          hub,
          api,
          sessionId,
          ownerAnswerMs,
          onEnded: (reason) => {
            this.#close(reason);
          },
        },
        (stream) => {
          if (run.live) this.#update({ stream, hasAudio: stream.getAudioTracks().length > 0 });
        },
      );
    } catch (failure) {
      if (run.live) this.#close(errorText(failure));
      return;
    }
    if (!run.live) {
      session.stop();
      return;
    }
    session.setGranted(this.snapshot().granted);
    this.#update({ session });
    this.#sampleWhileOpen();
  }

  #stopRecording(): void {
    this.#recorder?.stop();
    this.#recorder = undefined;
    this.snapshot().session?.extras.announceRecording(false);
    this.#update({ recording: false });
  }

  #sampleWhileOpen(): void {
    const { statisticsOpen, session } = this.snapshot();
    if (statisticsOpen && session !== null) {
      this.#stopSampling ??= sampleStats(
        () => session.stats(),
        (statistics) => {
          this.#update({ statistics });
        },
      );
    } else {
      this.#stopSampling?.();
      this.#stopSampling = undefined;
    }
  }

  #tick(): void {
    const { phase, elapsed, countdown } = this.snapshot();
    const now = Date.now();
    if (phase === 'connected') this.#update({ now, elapsed: elapsed + 1 });
    // The countdown only shows the wait: the service ends a request nobody answers.
    else if (phase === 'waiting') this.#update({ now, countdown: Math.max(0, countdown - 1) });
    else this.#update({ now });
  }

  #close(reason: string): void {
    if (this.#closed) return;
    this.#closed = true;
    const connected = this.snapshot().phase === 'connected';
    void this.#services.leaveFullScreen();
    this.#onClose({
      connected,
      reason: reason === connectFailedText ? 'connection_failed' : reason,
    });
  }

  #update(changes: Partial<ViewerScreenState>): void {
    this.replace({ ...this.snapshot(), ...changes });
  }
}

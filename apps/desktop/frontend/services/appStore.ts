import { Observers } from './observers';
import { defaultQuality, type QualityPreset } from './qualityPresets';

/** A connection one page asks the connect page to start. */
export interface PendingConnection {
  /** The ID typed or picked; white space is removed when it is used. */
  readonly target: string;
  /** Full control rather than viewing only. */
  readonly control: boolean;
  /** The device's name from the address book or the recent devices, shown in place of the ID. */
  readonly name?: string;
}

/** The interface's global state: what views far apart in the tree share. */
export interface AppState {
  /** How this computer's screen is encoded when it is shared; held in memory only. */
  readonly quality: QualityPreset;
  readonly setQuality: (quality: QualityPreset) => void;
  readonly pending: PendingConnection | null;
  readonly setPending: (pending: PendingConnection | null) => void;
  readonly guest: boolean;
  /** The sign-in overlay is shown. */
  readonly loginOpen: boolean;
  readonly askLogin: () => void;
  /** An incoming request or a hosted session is on screen. */
  readonly hosting: boolean;
  /** This computer is viewing a remote one. */
  readonly viewing: boolean;
}

type Change = Partial<AppState> | ((state: AppState) => Partial<AppState>);

/**
 * Holds one {@link AppState} record, replaced whole on every update. Observers are called
 * synchronously after each update, even one that changed no value.
 */
export class AppStore {
  #state: AppState;
  readonly #observers = new Observers();

  constructor() {
    this.#state = {
      quality: defaultQuality,
      setQuality: (quality) => {
        this.update({ quality });
      },
      pending: null,
      setPending: (pending) => {
        this.update({ pending });
      },
      guest: false,
      loginOpen: false,
      askLogin: () => {
        this.update({ loginOpen: true });
      },
      hosting: false,
      viewing: false,
    };
  }

  readonly snapshot = (): AppState => this.#state;

  readonly subscribe = (observer: () => void): (() => void) => this.#observers.add(observer);

  update(change: Change): void {
    const partial = typeof change === 'function' ? change(this.#state) : change;
    this.#state = { ...this.#state, ...partial };
    this.#observers.notify();
  }
}

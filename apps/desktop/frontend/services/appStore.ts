import { ObservedState } from './observedState';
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
export class AppStore extends ObservedState<AppState> {
  constructor() {
    // The operations are called only once the store exists, so they may reach it already here.
    super({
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
    });
  }

  /** Replaces the record with the current one changed by `change`, and tells every observer. */
  update(change: Change): void {
    const partial = typeof change === 'function' ? change(this.snapshot()) : change;
    this.replace({ ...this.snapshot(), ...partial });
  }
}

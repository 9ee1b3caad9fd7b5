import { Observers } from './observers';

/**
 * One state record that views observe: it is replaced whole on every change, and every observer
 * is called synchronously after each change.
 */
export class ObservedState<T> {
  #state: T;
  readonly #observers = new Observers();

  constructor(initial: T) {
    this.#state = initial;
  }

  /** The current record. */
  readonly snapshot = (): T => this.#state;

  /** Calls `listener` after every change; answers the function that stops it. */
  readonly subscribe = (listener: () => void): (() => void) => this.#observers.add(listener);

  /** Replaces the record and tells every observer. */
  protected replace(state: T): void {
    this.#state = state;
    this.#observers.notify();
  }
}

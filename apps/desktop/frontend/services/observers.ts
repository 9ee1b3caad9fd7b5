/**
 * A set of callbacks, called in the order they were added. Each addition is an entry of its own,
 * so one function added twice is also called twice and removed one entry at a time.
 */
export class Observers {
  readonly #entries = new Set<() => void>();

  /** Adds `observer`; answers the function that removes it again. */
  add(observer: () => void): () => void {
    const entry = () => {
      observer();
    };
    this.#entries.add(entry);
    return () => {
      this.#entries.delete(entry);
    };
  }

  /** Calls every observer added before the call, even one removed on the way by another. */
  notify(): void {
    for (const entry of [...this.#entries]) entry();
  }
}

import type { TokenHolder } from './apiClient';
import type { TokenPair } from './records';
import type { NativeInvoke } from './shellEntry';
import { isGuestPair, isTokenPair } from './tokenPair';

/** The part of the web platform's local storage the interface uses. */
export type KeyValueStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** Where a browser keeps a guest's sign-in between reloads. */
export const guestStorageKey = 'corvane.guest';

/** Where the sign-in record outlives the page. */
interface Durable {
  write(pair: TokenPair | undefined): void;
  read(): Promise<string | null>;
}

/**
 * The operating system's credential store, through the shell. Writes are not awaited and their
 * failure goes unseen: the pair in memory is used regardless.
 */
function credentialStore(invoke: NativeInvoke): Durable {
  return {
    write(pair) {
      invoke('secret_save', { value: pair === undefined ? null : JSON.stringify(pair) }).catch(
        () => {
          // The next start may find the previous pair or none; both are safe.
        },
      );
    },
    async read() {
      const stored = await invoke('secret_load');
      return typeof stored === 'string' ? stored : null;
    },
  };
}

/** A browser keeps only a guest's pair, so an account's tokens never reach the page's storage. */
function guestStorage(storage: KeyValueStorage): Durable {
  return {
    write(pair) {
      if (pair !== undefined && isGuestPair(pair)) {
        storage.setItem(guestStorageKey, JSON.stringify(pair));
      } else {
        storage.removeItem(guestStorageKey);
      }
    },
    read: () => Promise.resolve(storage.getItem(guestStorageKey)),
  };
}

/** The one holder of the sign-in record: in memory, and durably where the platform allows. */
export class TokenStore implements TokenHolder {
  #pair: TokenPair | undefined;
  readonly #durable: Durable;

  /** Inside the shell `invoke` is its command entry point; in a browser it is `undefined`. */
  constructor(invoke: NativeInvoke | undefined, storage: KeyValueStorage) {
    this.#durable = invoke === undefined ? guestStorage(storage) : credentialStore(invoke);
  }

  load(): TokenPair | undefined {
    return this.#pair;
  }

  save(pair: TokenPair | undefined): void {
    this.#pair = pair;
    this.#durable.write(pair);
  }

  /** Takes up the stored pair, if a readable one was stored; never fails. */
  async loadTokens(): Promise<void> {
    try {
      const text = await this.#durable.read();
      if (text === null) return;
      const stored: unknown = JSON.parse(text);
      if (isTokenPair(stored)) this.#pair = stored;
    } catch {
      // Nothing readable is stored (or the store cannot be reached): a new guest is made.
    }
  }
}

import { describe, expect, it, vi } from 'vitest';
import type { TokenPair } from './records';
import type { NativeInvoke } from './shellEntry';
import { guestStorageKey, TokenStore, type KeyValueStorage } from './tokenStore';

const payload = (claims: object) => btoa(JSON.stringify(claims)).replace(/=+$/, '');
const guestPair: TokenPair = {
  accessToken: `h.${payload({ sub: 'g1', guest: 'true' })}.s`,
  refreshToken: 'guest-refresh',
  accessTokenExpiresAtUtc: '2026-12-14T12:00:00Z',
};
const accountPair: TokenPair = {
  accessToken: `h.${payload({ sub: 'u1', guest: 'false' })}.s`,
  refreshToken: 'account-refresh',
};

function memoryStorage(
  entries: Record<string, string> = {},
): KeyValueStorage & { entries: Map<string, string> } {
  const map = new Map(Object.entries(entries));
  return {
    entries: map,
    getItem: (key) => map.get(key) ?? null,
    setItem: (key, value) => map.set(key, value),
    removeItem: (key) => map.delete(key),
  };
}

describe('in a browser', () => {
  it('keeps a guest pair across a reload', async () => {
    const storage = memoryStorage();
    new TokenStore(undefined, storage).save(guestPair);
    expect(storage.entries.get(guestStorageKey)).toBe(JSON.stringify(guestPair));

    const reloaded = new TokenStore(undefined, storage);
    expect(reloaded.load()).toBeUndefined();
    await reloaded.loadTokens();
    expect(reloaded.load()).toEqual(guestPair);
  });

  it.each([
    { saved: 'an account pair', pair: accountPair },
    { saved: 'nothing', pair: undefined },
  ])(
    'removes the stored guest when $saved is saved, keeping it in memory only',
    async ({ pair }) => {
      const storage = memoryStorage({ [guestStorageKey]: JSON.stringify(guestPair) });
      const store = new TokenStore(undefined, storage);
      store.save(pair);
      expect(store.load()).toEqual(pair);
      expect(storage.entries.has(guestStorageKey)).toBe(false);

      const reloaded = new TokenStore(undefined, storage);
      await reloaded.loadTokens();
      expect(reloaded.load()).toBeUndefined();
    },
  );

  it.each([
    { stored: 'text that is not JSON', text: '{"accessToken":' },
    { stored: 'JSON that is no sign-in record', text: '42' },
  ])('starts empty when the stored guest is $stored', async ({ text }) => {
    const store = new TokenStore(undefined, memoryStorage({ [guestStorageKey]: text }));
    await store.loadTokens();
    expect(store.load()).toBeUndefined();
  });

  it('starts empty when the storage cannot be read', async () => {
    const storage = memoryStorage();
    storage.getItem = () => {
      throw new DOMException('The operation is insecure.', 'SecurityError');
    };
    const store = new TokenStore(undefined, storage);
    await expect(store.loadTokens()).resolves.toBeUndefined();
    expect(store.load()).toBeUndefined();
  });
});

describe('inside the shell', () => {
  function shell(secretLoad: () => Promise<unknown>) {
    const invoke = vi.fn<NativeInvoke>((command) =>
      command === 'secret_load' ? secretLoad() : new Promise<never>(() => undefined),
    );
    const storage = memoryStorage();
    return { invoke, storage, store: new TokenStore(invoke, storage) };
  }

  it('saves every pair, an account one too, to the credential store without waiting for it', () => {
    const { invoke, storage, store } = shell(() => Promise.resolve(null));
    store.save(accountPair);
    store.save(undefined);
    expect(invoke.mock.calls).toEqual([
      ['secret_save', { value: JSON.stringify(accountPair) }],
      ['secret_save', { value: null }],
    ]);
    expect(store.load()).toBeUndefined();
    expect(storage.entries.size).toBe(0);
  });

  it('keeps using the pair in memory when the credential store refuses to save it', async () => {
    // A credential store that refuses every write and so never holds anything.
    let refusals = 0;
    const invoke = vi.fn<NativeInvoke>((command) => {
      if (command !== 'secret_save') return Promise.resolve(null);
      refusals += 1;
      return Promise.reject(new Error('no logon session'));
    });
    const storage = memoryStorage();
    const store = new TokenStore(invoke, storage);

    store.save(accountPair);
    // Lets the refusal settle and whatever handles it run to its end.
    await new Promise((settled) => setTimeout(settled, 0));

    expect(refusals).toBe(1);
    expect(store.load()).toEqual(accountPair);
    // Nothing outside this store's memory has the pair: the page's storage has no copy, and a
    // store that starts afresh finds none.
    expect(storage.entries.size).toBe(0);
    const fresh = new TokenStore(invoke, storage);
    await fresh.loadTokens();
    expect(fresh.load()).toBeUndefined();
  });

  it.each([
    {
      stored: 'a pair',
      answer: () => Promise.resolve(JSON.stringify(accountPair)),
      pair: accountPair,
    },
    { stored: 'nothing', answer: () => Promise.resolve(null), pair: undefined },
    { stored: 'text that is not JSON', answer: () => Promise.resolve('{'), pair: undefined },
    {
      stored: 'a failing command',
      answer: () => Promise.reject(new Error('no logon session')),
      pair: undefined,
    },
  ])('takes up $stored at the start', async ({ answer, pair }) => {
    const { invoke, store } = shell(answer);
    await store.loadTokens();
    expect(invoke).toHaveBeenCalledWith('secret_load');
    expect(store.load()).toEqual(pair);
  });
});

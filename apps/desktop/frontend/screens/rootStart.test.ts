import { describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../services/apiClient';
import { ensureSignIn } from './rootStart';

function fakeClient(signedIn: boolean, guest: () => Promise<unknown>) {
  const client = { signedIn: () => signedIn, guest: vi.fn(guest) };
  return { api: client as unknown as ApiClient, guest: client.guest };
}

describe('ensureSignIn', () => {
  it('creates one guest for overlapping starts, and a new one once that has settled', async () => {
    const { api, guest } = fakeClient(false, () => Promise.resolve({}));
    await Promise.all([ensureSignIn(api), ensureSignIn(api)]);
    expect(guest).toHaveBeenCalledOnce();

    await ensureSignIn(api);
    expect(guest).toHaveBeenCalledTimes(2);
  });

  it('leaves a held sign-in alone', async () => {
    const { api, guest } = fakeClient(true, () => Promise.resolve({}));
    await ensureSignIn(api);
    expect(guest).not.toHaveBeenCalled();
  });

  it('passes the failure of the guest sign-in to every waiting start', async () => {
    const { api } = fakeClient(false, () => Promise.reject(new Error('Service unavailable')));
    const starts = [ensureSignIn(api), ensureSignIn(api)];
    for (const start of starts) await expect(start).rejects.toThrow('Service unavailable');
  });
});

import { describe, expect, it } from 'vitest';
import { apiClient, boot, tokenStore } from './application';
import { guestStorageKey } from './tokenStore';

describe('boot', () => {
  it('takes up the stored guest before it draws anything', async () => {
    const guest = { accessToken: `h.${btoa('{"guest":"true"}')}.s`, refreshToken: 'r' };
    localStorage.setItem(guestStorageKey, JSON.stringify(guest));
    let signedInWhenDrawn: boolean | undefined;

    await boot(() => {
      signedInWhenDrawn = apiClient.signedIn();
    });

    expect(signedInWhenDrawn).toBe(true);
    expect(tokenStore.load()).toEqual(guest);
  });
});

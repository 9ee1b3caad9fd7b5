import { describe, expect, it } from 'vitest';
import { isGuestPair, isTokenPair } from './tokenPair';

/** A token whose payload segment is `payload` in base64url, unpadded as tokens carry it. */
function tokenWith(payload: string): string {
  const bytes = new TextEncoder().encode(payload);
  const base64url = btoa(String.fromCharCode(...bytes))
    .replace(/\+/g, '-')
    .replace(/\//g, '_')
    .replace(/=+$/, '');
  return `eyJhbGciOiJIUzI1NiJ9.${base64url}.signature`;
}

describe('isGuestPair', () => {
  it.each([
    { token: tokenWith('{"sub":"u1","guest":"true"}'), guest: true },
    // Needs padding and uses both base64url letters once decoded: "?>" encodes to "Pz4".
    { token: tokenWith('{"guest":"true","n":"??>>","name":"Zoë"}'), guest: true },
    { token: tokenWith('{"sub":"u1","guest":"false"}'), guest: false },
    { token: tokenWith('{"sub":"u1","guest":true}'), guest: false },
    { token: tokenWith('{"sub":"u1","guest":"True"}'), guest: false },
    { token: tokenWith('{"sub":"u1"}'), guest: false },
    { token: tokenWith('["guest","true"]'), guest: false },
    { token: tokenWith('not json'), guest: false },
    { token: 'header.%%%.signature', guest: false },
    { token: 'header..signature', guest: false },
    { token: 'no-segments-at-all', guest: false },
    { token: '', guest: false },
  ])('$token is a guest pair: $guest', ({ token, guest }) => {
    expect(isGuestPair({ accessToken: token, refreshToken: 'r' })).toBe(guest);
  });
});

describe('isTokenPair', () => {
  it.each([
    {
      value: { accessToken: 'a', refreshToken: 'r', accessTokenExpiresAtUtc: 'later' },
      pair: true,
    },
    { value: { accessToken: 'a' }, pair: false },
    { value: { accessToken: 1, refreshToken: 'r' }, pair: false },
    { value: null, pair: false },
    { value: 'a.b.c', pair: false },
  ])('$value is a sign-in record: $pair', ({ value, pair }) => {
    expect(isTokenPair(value)).toBe(pair);
  });
});

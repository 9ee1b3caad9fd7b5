import type { TokenPair } from './records';

/** Whether a parsed value can serve as a sign-in record. */
export function isTokenPair(value: unknown): value is TokenPair {
  return (
    typeof value === 'object' &&
    value !== null &&
    'accessToken' in value &&
    typeof value.accessToken === 'string' &&
    'refreshToken' in value &&
    typeof value.refreshToken === 'string'
  );
}

/** The JSON text of a base64url segment, padding optional; throws when it is not base64. */
function decodeSegment(segment: string): string {
  const base64 = segment.replace(/-/g, '+').replace(/_/g, '/');
  const padded = base64.padEnd(Math.ceil(base64.length / 4) * 4, '=');
  const bytes = Uint8Array.from(atob(padded), (char) => char.charCodeAt(0));
  return new TextDecoder().decode(bytes);
}

/**
 * Whether the pair belongs to a guest: its access token's payload carries the claim `guest` with
 * the text "true" (a boolean true does not count). A token that cannot be read is no guest's.
 */
export function isGuestPair(pair: TokenPair): boolean {
  const segment = pair.accessToken.split('.')[1];
  if (segment === undefined) return false;
  try {
    const payload: unknown = JSON.parse(decodeSegment(segment));
    return (
      typeof payload === 'object' &&
      payload !== null &&
      'guest' in payload &&
      payload.guest === 'true'
    );
  } catch {
    return false;
  }
}

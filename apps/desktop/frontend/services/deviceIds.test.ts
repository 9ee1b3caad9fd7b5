import { describe, expect, it } from 'vitest';
import { isDeviceIdText } from './deviceIds';

describe('isDeviceIdText', () => {
  it.each([
    ['123456789', true],
    ['123 456 789', true],
    ['  1 2 3 4 5 6 7 8 9\t', true],
    ['12345678', false],
    ['1234567890', false],
    ['123 456 78a', false],
    ['123-456-789', false],
    ['', false],
  ])('"%s" is a device ID: %s', (text, accepted) => {
    expect(isDeviceIdText(text)).toBe(accepted);
  });
});

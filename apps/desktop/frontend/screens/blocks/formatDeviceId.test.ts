import { describe, expect, it } from 'vitest';
import { deviceTitle, formatDeviceId } from './formatDeviceId';

describe('formatDeviceId', () => {
  it.each([
    ['123456789', '123 456 789'],
    [' 123 45 6789 ', '123 456 789'],
    ['123\t456\n789', '123 456 789'],
    ['123 456 789', '123 456 789'],
    ['', ''],
    ['12', '12'],
    ['123', '123'],
    ['1234', '123 4'],
    ['12345678901', '123 456 789 01'],
  ])('shows %j as %j', (text, shown) => {
    expect(formatDeviceId(text)).toBe(shown);
  });
});

describe('deviceTitle', () => {
  it.each([
    ['Office PC', 'Office PC'],
    [undefined, '123 456 789'],
    ['', '123 456 789'],
  ])('calls a computer named %j %j', (name, title) => {
    expect(deviceTitle(name, '123456789')).toBe(title);
  });
});

import { describe, expect, it } from 'vitest';
import { contactMatches, isDeviceIdText } from './contactRules';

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

describe('contactMatches', () => {
  const desk = { id: 'c-1', name: 'Reception Desk', devicePublicId: '123456789' };

  it.each([
    ['', true],
    ['   ', true],
    ['desk', true],
    [' RECEPTION ', true],
    ['123 456', true],
    ['456789', true],
    ['4567890', false],
    ['lab', false],
    // A name is searched as it is written, not with its spaces taken out.
    ['receptiondesk', false],
  ])('"%s" finds the contact: %s', (search, found) => {
    expect(contactMatches(desk, search)).toBe(found);
  });
});

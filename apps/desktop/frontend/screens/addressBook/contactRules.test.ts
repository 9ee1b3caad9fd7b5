import { describe, expect, it } from 'vitest';
import { contactMatches } from './contactRules';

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

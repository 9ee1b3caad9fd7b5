import { afterEach, describe, expect, it, vi } from 'vitest';
import { diallingCodes, isPhoneText, phoneNumber } from './diallingCodes';

describe('diallingCodes', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.resetModules();
  });

  it('offers 198 regions, each once, with a two-letter code and a calling code', () => {
    const codes = diallingCodes();

    expect(codes).toHaveLength(198);
    expect(new Set(codes.map((entry) => entry.code)).size).toBe(198);
    for (const entry of codes) {
      expect(entry.code).toMatch(/^[A-Z]{2}$/);
      expect(entry.dial).toMatch(/^\+[1-9]\d{0,2}$/);
    }
  });

  it('reads India as IN +91', () => {
    expect(diallingCodes().find((entry) => entry.code === 'IN')).toEqual({
      code: 'IN',
      dial: '+91',
      name: 'India',
    });
  });

  it('lists the regions by English name, accents compared as people read them', () => {
    const names = diallingCodes().map((entry) => entry.name);

    expect(names).toEqual([...names].sort(new Intl.Collator('en').compare));
    expect(names.slice(0, 3)).toEqual(['Afghanistan', 'Albania', 'Algeria']);
    expect(names.at(-1)).toBe('Zimbabwe');
    // A comparison of code units would put "Côte d’Ivoire" after every other name beginning with C.
    expect(names.indexOf('Côte d’Ivoire')).toBeLessThan(names.indexOf('Croatia'));
  });

  it.each<[string, string[]]>([
    ['+1', ['AG', 'BB', 'BS', 'CA', 'DM', 'DO', 'GD', 'JM', 'KN', 'LC', 'TT', 'US', 'VC']],
    ['+7', ['KZ', 'RU']],
    ['+39', ['IT', 'VA']],
  ])('gives %s to each region that shares it', (dial, regions) => {
    const sharing = diallingCodes().filter((entry) => entry.dial === dial);

    expect(sharing.map((entry) => entry.code).sort()).toEqual(regions);
  });

  it('expands the table once', () => {
    expect(diallingCodes()).toBe(diallingCodes());
  });

  it('names a region by its code where the platform knows no names', async () => {
    const withoutNames: unknown = Object.create(Intl, {
      DisplayNames: {
        value: function DisplayNames() {
          throw new RangeError('Incorrect locale information provided');
        },
      },
    });
    vi.stubGlobal('Intl', withoutNames);
    vi.resetModules();
    const fresh = await import('./diallingCodes');

    const codes = fresh.diallingCodes();
    expect(codes.every((entry) => entry.name === entry.code)).toBe(true);
    expect(codes.slice(0, 3).map((entry) => entry.code)).toEqual(['AD', 'AE', 'AF']);
  });
});

describe('phoneNumber', () => {
  it.each<[string, string, string | null]>([
    ['IN', '098765 43-210', '+919876543210'],
    ['IN', '9876543210', '+919876543210'],
    ['US', '(555) 010-4477', '+15550104477'],
    ['VA', '06 698', '+396698'],
    ['IN', '98a76b5', '+9198765'],
    ['IN', '000', null],
    ['IN', '0 - 0', null],
    ['IN', '', null],
    ['IN', 'phone', null],
    ['XK', '044 123 456', '44123456'],
    ['', '12345', '12345'],
  ])('with region %j, %j gives %j', (region, text, expected) => {
    expect(phoneNumber(region, text)).toBe(expected);
  });
});

describe('isPhoneText', () => {
  it.each<[string, boolean]>([
    ['1234', false],
    ['12345', true],
    ['123456789012345', true],
    ['1234567890123456', false],
    ['98765 43-210', true],
    ['0-0 0', true],
    ['', false],
    ['98765a', false],
    ['+9198765', false],
    ['(555) 0104', false],
    ['98765\t43210', false],
  ])('%j: %s', (text, accepted) => {
    expect(isPhoneText(text)).toBe(accepted);
  });
});

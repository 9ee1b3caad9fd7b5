import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { StatusBadge } from './StatusBadge';
import { toneOf } from './statusTone';

describe('toneOf', () => {
  it.each([
    ['Active', 'green'],
    ['paid', 'green'],
    ['CONNECTED', 'green'],
    ['super', 'green'],
    ['Rejected', 'red'],
    ['Connection failed', 'red'],
    ['suspended', 'red'],
    ['Pending', 'amber'],
    ['PastDue', 'amber'],
    ['unread', 'amber'],
    ['Trial', 'brand'],
    ['auditor', 'brand'],
    ['Ended', 'grey'],
    ['connection_failed', 'grey'],
    ['', 'grey'],
    [null, 'grey'],
    [true, 'grey'],
  ])('gives %j the tone %s', (value, tone) => {
    expect(toneOf(value)).toBe(tone);
  });
});

describe('StatusBadge', () => {
  afterEach(cleanup);

  it.each([
    [undefined, 'status-badge--grey'],
    ['red', 'status-badge--red'],
  ] as const)('with tone %s is drawn as %s', (tone, toneClass) => {
    render(
      tone === undefined ? <StatusBadge text="Ended" /> : <StatusBadge tone={tone} text="Ended" />,
    );
    expect(screen.getByText('Ended').classList).toContain(toneClass);
  });
});

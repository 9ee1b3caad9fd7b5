import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ExtrasChannel } from './extrasChannel';
import { fakeDataChannelPair } from './fakeDataChannelPair';
import { RecordingBadge } from './RecordingBadge';

afterEach(() => {
  cleanup();
});

describe('RecordingBadge', () => {
  it.each([
    { notices: [], badge: null },
    { notices: [true], badge: '● They are recording' },
    { notices: [true, false], badge: null },
    { notices: [false, true], badge: '● They are recording' },
  ])('after the notices $notices shows $badge', ({ notices, badge }) => {
    const [end] = fakeDataChannelPair();
    const extras = new ExtrasChannel(() => true);
    extras.attach(end);
    render(<RecordingBadge channel={extras} />);
    for (const on of notices) {
      act(() => {
        end.receive(JSON.stringify({ t: 'rec', on }));
      });
    }
    expect(screen.queryByRole('status')?.textContent ?? null).toBe(badge);
  });
});

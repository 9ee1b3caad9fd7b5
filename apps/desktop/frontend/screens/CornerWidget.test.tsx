import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { appStore } from '../services/application';
import { CornerWidget } from './CornerWidget';

vi.mock('./AdBanner', () => ({ AdBanner: () => <p>banner</p> }));
vi.mock('./support/SupportWidget', () => ({ SupportWidget: () => <p>support</p> }));

afterEach(() => {
  cleanup();
  appStore.update({ hosting: false, viewing: false });
});

describe('CornerWidget', () => {
  it.each([
    [true, 'banner'],
    [false, 'support'],
  ])('shows a guest (%s) the %s', (guest, shown) => {
    render(<CornerWidget guest={guest} />);
    expect(screen.getByRole('paragraph').textContent).toBe(shown);
  });

  it.each(['hosting', 'viewing'] as const)(
    'goes away entirely while %s, and comes back',
    (busy) => {
      render(<CornerWidget guest={true} />);
      act(() => {
        appStore.update({ [busy]: true });
      });
      expect(screen.queryByRole('paragraph')).toBeNull();
      act(() => {
        appStore.update({ [busy]: false });
      });
      expect(screen.getByRole('paragraph').textContent).toBe('banner');
    },
  );
});

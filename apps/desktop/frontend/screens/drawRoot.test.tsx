import { describe, expect, it } from 'vitest';
import { act, screen } from '@testing-library/react';
import { drawRoot } from './drawRoot';

describe('drawRoot', () => {
  it('draws the interface into the root element', () => {
    const container = document.createElement('div');
    container.id = 'root';
    document.body.append(container);

    act(() => {
      drawRoot(container);
    });

    expect(screen.getByRole('heading', { name: 'Corvane' })).toBeDefined();
    expect(container.contains(screen.getByRole('main'))).toBe(true);
  });

  it('names the missing element when the page has no root', () => {
    expect(() => {
      drawRoot(null);
    }).toThrow('The page has no element with the id "root"');
  });
});

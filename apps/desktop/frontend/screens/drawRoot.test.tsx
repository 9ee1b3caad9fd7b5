import { act, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { apiClient } from '../services/application';
import { drawRoot } from './drawRoot';

describe('drawRoot', () => {
  it('draws the interface into the root element, starting with the sign-in', () => {
    const guest = vi.spyOn(apiClient, 'guest').mockReturnValue(new Promise(() => undefined));
    const container = document.createElement('div');
    container.id = 'root';
    document.body.append(container);

    act(() => {
      drawRoot(container);
    });

    expect(container.contains(screen.getByText('Starting...'))).toBe(true);
    expect(guest).toHaveBeenCalledOnce();
  });

  it('names the missing element when the page has no root', () => {
    expect(() => {
      drawRoot(null);
    }).toThrow('The page has no element with the id "root"');
  });
});

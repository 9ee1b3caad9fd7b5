import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppShell } from './AppShell';
import type { ShellProgress } from './shellStartup';

const started: { progress?: ShellProgress; tearDown: () => void } = { tearDown: vi.fn() };

vi.mock('./shellStartup', () => ({
  startShell: (_: unknown, progress: ShellProgress) => {
    started.progress = progress;
    return started.tearDown;
  },
}));

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe('AppShell', () => {
  it('stands on "Starting..." until the start ends, and offers "Sign out" when it failed', () => {
    const signOut = vi.fn(() => Promise.resolve());
    render(<AppShell signOut={signOut} />);
    expect(screen.getByText('Starting...')).toBeDefined();

    act(() => {
      started.progress?.failed('Service unavailable');
    });
    expect(screen.getByRole('alert').textContent).toBe('Service unavailable');
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(signOut).toHaveBeenCalledOnce();
  });

  it('tears its start down when it goes away', () => {
    const { unmount } = render(<AppShell signOut={() => Promise.resolve()} />);
    unmount();
    expect(started.tearDown).toHaveBeenCalledOnce();
  });
});

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ShellProgress } from '../services/application';
import { AppShell } from './AppShell';

const started: { progress?: ShellProgress; tearDown: () => void } = { tearDown: vi.fn() };

// Only the shell's start is faked; the rest of the application's services stay as they are.
vi.mock('../services/application', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../services/application')>()),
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

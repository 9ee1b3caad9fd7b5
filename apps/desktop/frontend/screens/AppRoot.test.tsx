import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient, appStore } from '../services/application';
import type { TokenPair } from '../services/records';
import { AppRoot } from './AppRoot';

let shellsBuilt = 0;

vi.mock('./AppShell', () => ({
  AppShell: ({ signOut }: { signOut: () => Promise<void> }) => {
    const [number] = useState(() => (shellsBuilt += 1));
    return (
      <button type="button" onClick={() => void signOut()}>
        {`shell ${String(number)}`}
      </button>
    );
  },
}));

vi.mock('./account/SignInOverlay', () => ({
  SignInOverlay: ({ onSignedIn }: { onSignedIn: () => void }) => (
    <button type="button" onClick={onSignedIn}>
      sign in
    </button>
  ),
}));

const pair: TokenPair = { accessToken: 'a', refreshToken: 'r' };

/** The client's sign-in as a flag the fakes turn; guest sign-ins are counted. */
function fakeSignIn(guest: () => Promise<TokenPair> = () => Promise.resolve(pair)) {
  let signedIn = false;
  vi.spyOn(apiClient, 'signedIn').mockImplementation(() => signedIn);
  const guestSignIn = vi.spyOn(apiClient, 'guest').mockImplementation(async () => {
    const made = await guest();
    signedIn = true;
    return made;
  });
  const logout = vi.spyOn(apiClient, 'logout').mockImplementation(() => {
    signedIn = false;
    return Promise.resolve();
  });
  return { guestSignIn, logout };
}

/** Draws the root; the strict mode starts it twice over, as a development build does. */
function drawRoot(strict = false) {
  render(
    strict ? (
      <StrictMode>
        <AppRoot />
      </StrictMode>
    ) : (
      <AppRoot />
    ),
  );
}

beforeEach(() => {
  shellsBuilt = 0;
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  appStore.update({ loginOpen: false });
});

describe('AppRoot', () => {
  it('starts a first run as one guest, then shows the shell', async () => {
    const { guestSignIn } = fakeSignIn();
    drawRoot(true);
    expect(screen.getByText('Starting...')).toBeDefined();

    await screen.findByRole('button', { name: /^shell/ });
    expect(guestSignIn).toHaveBeenCalledOnce();
  });

  it('shows a failed guest sign-in with "Try again", which starts once more', async () => {
    let attempts = 0;
    fakeSignIn(() =>
      (attempts += 1) === 1
        ? Promise.reject(new Error('Service unavailable'))
        : Promise.resolve(pair),
    );
    drawRoot();
    expect((await screen.findByRole('alert')).textContent).toBe('Service unavailable');

    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await screen.findByRole('button', { name: 'shell 1' });
    expect(attempts).toBe(2);
  });

  it('shows the sign-in overlay above the shell while asked for', async () => {
    fakeSignIn();
    drawRoot();
    await screen.findByRole('button', { name: 'shell 1' });
    expect(screen.queryByRole('button', { name: 'sign in' })).toBeNull();

    act(() => {
      appStore.snapshot().askLogin();
    });
    expect(screen.getByRole('button', { name: 'sign in' })).toBeDefined();
    expect(screen.getByRole('button', { name: 'shell 1' })).toBeDefined();
  });

  it('closes the overlay and builds a new shell after a sign-in', async () => {
    const { guestSignIn } = fakeSignIn();
    drawRoot();
    await screen.findByRole('button', { name: 'shell 1' });
    act(() => {
      appStore.snapshot().askLogin();
    });

    fireEvent.click(screen.getByRole('button', { name: 'sign in' }));
    await screen.findByRole('button', { name: 'shell 2' });
    expect(screen.queryByRole('button', { name: 'sign in' })).toBeNull();
    expect(appStore.snapshot().loginOpen).toBe(false);
    expect(guestSignIn).toHaveBeenCalledOnce();
  });

  it('signs out into a new guest shell', async () => {
    const { guestSignIn, logout } = fakeSignIn();
    drawRoot();
    fireEvent.click(await screen.findByRole('button', { name: 'shell 1' }));

    await screen.findByRole('button', { name: 'shell 2' });
    expect(logout).toHaveBeenCalledOnce();
    expect(guestSignIn).toHaveBeenCalledTimes(2);
  });
});

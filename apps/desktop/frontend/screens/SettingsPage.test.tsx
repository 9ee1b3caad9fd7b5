import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { apiClient } from '../services/application';
import type { User } from '../services/records';
import { SettingsPage } from './SettingsPage';
import { settle } from './settle';

const account: User = {
  id: 'u1',
  email: 'asha@example.test',
  displayName: 'Asha Rao',
  isGuest: false,
  mfaEnabled: false,
};

const guestLine = 'Sign in to an account to change its password and turn on two-step verification.';

describe('SettingsPage', () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it.each<[string, User, string[], number]>([
    ['an account its security cards', account, ['Two-step verification', 'Change password'], 0],
    ['a guest no cards but a word to sign in', { ...account, email: '', isGuest: true }, [], 1],
  ])('shows %s', async (_case, user, cards, guestLines) => {
    vi.spyOn(apiClient, 'get').mockResolvedValue(user);
    render(<SettingsPage user={user} />);
    await settle();

    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Settings');
    expect(screen.queryAllByRole('heading', { level: 2 }).map((card) => card.textContent)).toEqual(
      cards,
    );
    expect(screen.queryAllByText(guestLine)).toHaveLength(guestLines);
  });
});

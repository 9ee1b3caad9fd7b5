import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { apiClient } from '../../services/application';
import type { TokenPair, User } from '../../services/records';
import { PasswordCard } from './PasswordCard';
import { settle } from '../settle';

const user: User = {
  id: 'u1',
  email: 'asha@example.test',
  displayName: 'Asha Rao',
  isGuest: false,
  mfaEnabled: false,
};

const pair: TokenPair = { accessToken: 'access', refreshToken: 'refresh' };
const signIn = 'login asha@example.test new secret 123';

describe('PasswordCard', () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it.each<[string, Error | undefined, Error | undefined, string[], boolean, string]>([
    [
      'signs in again with the new password',
      undefined,
      undefined,
      ['change', 'logout', signIn],
      false,
      'Saved.',
    ],
    [
      'starts the application afresh when that sign-in fails',
      undefined,
      new Error('Service unavailable.'),
      ['change', 'logout', signIn],
      true,
      'Saved.',
    ],
    [
      'stays signed in when the change is refused',
      new Error('The current password is wrong.'),
      undefined,
      ['change'],
      false,
      'The current password is wrong.',
    ],
  ])('%s', async (_case, changeFailure, loginFailure, steps, reloaded, message) => {
    const log: string[] = [];
    vi.spyOn(apiClient, 'get').mockResolvedValue(user);
    const post = vi.spyOn(apiClient, 'post').mockImplementation(() => {
      log.push('change');
      return changeFailure ? Promise.reject(changeFailure) : Promise.resolve();
    });
    vi.spyOn(apiClient, 'logout').mockImplementation(() => {
      log.push('logout');
      return Promise.resolve();
    });
    vi.spyOn(apiClient, 'login').mockImplementation((email, password) => {
      log.push(`login ${email} ${password}`);
      return loginFailure ? Promise.reject(loginFailure) : Promise.resolve(pair);
    });
    const reload = vi.spyOn(window.location, 'reload').mockReturnValue();
    render(<PasswordCard />);
    await settle();

    expect(screen.getByRole('region', { name: 'Change password' })).toBeDefined();
    expect(screen.getByText('Signs out every other device.')).toBeDefined();
    for (const [label, text] of [
      ['current password', 'old secret'],
      ['new password', 'new secret 123'],
    ] as const) {
      const input = screen.getByLabelText<HTMLInputElement>(label);
      expect(input.type).toBe('password');
      fireEvent.change(input, { target: { value: text } });
    }
    fireEvent.click(screen.getByRole('button', { name: 'Change password' }));
    await settle();

    expect(post).toHaveBeenCalledWith('/users/me/password', {
      currentPassword: 'old secret',
      newPassword: 'new secret 123',
    });
    expect(log).toEqual(steps);
    expect(reload).toHaveBeenCalledTimes(reloaded ? 1 : 0);
    expect(screen.getByText(message)).toBeDefined();
  });
});

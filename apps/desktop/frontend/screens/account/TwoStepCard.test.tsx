import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { apiClient } from '../../services/application';
import type { MfaSetup, User } from '../../services/records';
import { TwoStepCard } from './TwoStepCard';
import { settle } from '../settle';

const user = (mfaEnabled: boolean): User => ({
  id: 'u1',
  email: 'asha@example.test',
  displayName: 'Asha Rao',
  isGuest: false,
  mfaEnabled,
});

const setup: MfaSetup = {
  secret: 'JBSWY3DPEHPK3PXP',
  otpauthUri: 'otpauth://totp/Corvane:asha@example.test?secret=JBSWY3DPEHPK3PXP',
};

async function draw(...readings: User[]) {
  const get = vi.spyOn(apiClient, 'get');
  for (const reading of readings) get.mockResolvedValueOnce(reading);
  render(<TwoStepCard />);
  await settle();
  return get;
}

/** Answers the setup with `setup` and any other post with nothing. */
function answerPosts() {
  return vi
    .spyOn(apiClient, 'post')
    .mockImplementation((path: string) =>
      Promise.resolve(path === '/users/me/mfa/setup' ? setup : undefined),
    );
}

/** Fills the code and the current password in, the latter hidden, and presses `button`. */
async function submitChange(code: string, currentPassword: string, button: string) {
  const password = screen.getByLabelText<HTMLInputElement>('current password');
  expect([password.type, password.autocomplete]).toEqual(['password', 'current-password']);
  fireEvent.change(screen.getByLabelText('code'), { target: { value: code } });
  fireEvent.change(password, { target: { value: currentPassword } });
  fireEvent.click(screen.getByRole('button', { name: button }));
  await settle();
}

describe('TwoStepCard', () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it('turns the second factor off with a code and the password, then reads the user again', async () => {
    const post = answerPosts();
    const get = await draw(user(true), user(false));

    expect(screen.getByRole('region', { name: 'Two-step verification' })).toBeDefined();
    expect(
      screen.getByText('Enabled for asha@example.test. Enter a code to turn it off.'),
    ).toBeDefined();
    await submitChange('123456', 'old secret', 'Disable');

    expect(post).toHaveBeenCalledWith('/users/me/mfa/disable', {
      code: '123456',
      currentPassword: 'old secret',
    });
    expect(get.mock.calls).toEqual([['/users/me'], ['/users/me']]);
    expect(screen.getByRole('button', { name: 'Set up authenticator' })).toBeDefined();
  });

  it('sets up the authenticator, shows its key, and turns it on with a code and the password', async () => {
    const post = answerPosts();
    const get = await draw(user(false), user(true));
    fireEvent.click(screen.getByRole('button', { name: 'Set up authenticator' }));
    await settle();

    expect(post).toHaveBeenCalledWith('/users/me/mfa/setup');
    expect(
      screen.getByText('Add this key to your authenticator app, then enter the 6-digit code.'),
    ).toBeDefined();
    for (const text of [setup.secret, setup.otpauthUri]) {
      expect(screen.getByText(text).classList.contains('machine-text')).toBe(true);
    }
    await submitChange('654321', 'old secret', 'Enable');

    expect(post).toHaveBeenLastCalledWith('/users/me/mfa/enable', {
      code: '654321',
      currentPassword: 'old secret',
    });
    expect(get).toHaveBeenCalledTimes(2);
    expect(screen.queryByText(setup.secret)).toBeNull();
    expect(screen.getByRole('button', { name: 'Disable' })).toBeDefined();
  });

  it('keeps the second factor on and says why when the service refuses the password', async () => {
    vi.spyOn(apiClient, 'post').mockRejectedValue(
      new Error('The current password is not correct.'),
    );
    const get = await draw(user(true));
    await submitChange('123456', 'not it', 'Disable');

    expect(screen.getByRole('alert').textContent).toBe('The current password is not correct.');
    expect(get).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: 'Disable' })).toBeDefined();
  });

  it.each<[string, () => void, () => void, string]>([
    [
      'a failed load',
      () => vi.spyOn(apiClient, 'get').mockRejectedValue(new Error('Service unavailable.')),
      () => undefined,
      'Service unavailable.',
    ],
    [
      'a failed setup',
      () => {
        vi.spyOn(apiClient, 'get').mockResolvedValue(user(false));
        vi.spyOn(apiClient, 'post').mockRejectedValue(new Error('Try again later.'));
      },
      () => {
        fireEvent.click(screen.getByRole('button', { name: 'Set up authenticator' }));
      },
      'Try again later.',
    ],
  ])('shows %s in its message line', async (_case, arrange, step, text) => {
    arrange();
    render(<TwoStepCard />);
    await settle();
    step();
    await settle();

    expect(screen.getByRole('alert').textContent).toBe(text);
  });
});

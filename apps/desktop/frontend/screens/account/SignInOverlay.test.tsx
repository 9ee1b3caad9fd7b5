import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { apiClient, appStore } from '../../services/application';
import type { TokenPair } from '../../services/records';
import { SignInOverlay } from './SignInOverlay';

const pair: TokenPair = { accessToken: 'access', refreshToken: 'refresh' };

async function press(name: string) {
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name }));
    await Promise.resolve();
  });
}

function type(label: string, text: string) {
  fireEvent.change(screen.getByLabelText(label), { target: { value: text } });
}

describe('SignInOverlay', () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    appStore.update({ guest: false, loginOpen: false });
  });

  it('stands as a modal dialog named by its heading, with the first field focused', () => {
    render(<SignInOverlay onSignedIn={vi.fn()} />);

    const dialog = screen.getByRole('dialog', { name: 'Login' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(document.activeElement).toBe(screen.getByLabelText('Email'));
  });

  const registration = {
    email: 'asha@example.test',
    password: 'long enough',
    displayName: 'Asha Rao',
    country: 'IN',
    phone: null,
  };

  it.each<[string, boolean, unknown[][], unknown[][]]>([
    ['a guest converts the guest account', true, [['/users/me/upgrade', registration]], []],
    ['anyone else registers a new account', false, [], [[registration]]],
  ])('%s', async (_case, guest, posted, registered) => {
    const register = vi.spyOn(apiClient, 'register').mockResolvedValue();
    const post = vi.spyOn(apiClient, 'post').mockResolvedValue(undefined);
    const login = vi.spyOn(apiClient, 'login').mockResolvedValue(pair);
    const onSignedIn = vi.fn();
    appStore.update({ guest, loginOpen: true });
    render(<SignInOverlay onSignedIn={onSignedIn} />);
    // The exchange is the one chosen when the overlay opened.
    appStore.update({ guest: !guest });

    await press('Create account');
    type('Name', 'Asha Rao');
    type('Email', 'asha@example.test');
    type('Password', 'long enough');
    await press('Create account');

    expect(post.mock.calls).toEqual(posted);
    expect(register.mock.calls).toEqual(registered);
    expect(login).toHaveBeenCalledWith('asha@example.test', 'long enough');
    expect(onSignedIn).toHaveBeenCalledOnce();
  });

  it('closes through "Continue without signing in" and changes nothing else', async () => {
    appStore.update({ guest: true, loginOpen: true });
    const before = appStore.snapshot();
    render(<SignInOverlay onSignedIn={vi.fn()} />);
    await press('Continue without signing in');

    expect(appStore.snapshot()).toEqual({ ...before, loginOpen: false });
  });
});

import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { ApiError } from '../../services/apiClient';
import { apiClient } from '../../services/application';
import { isPhoneText } from '../../services/diallingCodes';
import type { Registration, TokenPair } from '../../services/records';
import { SignInForm } from './SignInForm';

const pair: TokenPair = { accessToken: 'access', refreshToken: 'refresh' };

const refusal = (code: string, title: string) => new ApiError({ title, status: 400, code });

/** Draws the form with recording actions; the registration exchange succeeds. */
function drawForm() {
  const register = vi.fn<(registration: Registration) => Promise<void>>(() => Promise.resolve());
  const onSignedIn = vi.fn();
  const onCancel = vi.fn();
  const view = render(
    <SignInForm brand="Corvane" onSignedIn={onSignedIn} onCancel={onCancel} register={register} />,
  );
  const form = view.container.querySelector('form');
  if (form === null) throw new Error('the sign-in form is not drawn');
  return { form, onSignedIn, onCancel, register };
}

const field = (label: string) => screen.getByLabelText<HTMLInputElement>(label);

function type(label: string, text: string) {
  fireEvent.change(field(label), { target: { value: text } });
}

/** Presses a button and lets every answer that is already there arrive. */
async function press(name: string) {
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name }));
    await Promise.resolve();
  });
}

function fillRegistration(password = 'long enough') {
  type('Name', 'Asha Rao');
  type('Email', 'asha@example.test');
  type('Password', password);
}

const texts = (role: 'alert' | 'status') =>
  screen.queryAllByRole(role).map((line) => line.textContent);

describe('SignInForm', () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  describe('layout by mode', () => {
    it.each<[string, string[], string, string, string[], string[]]>([
      [
        'Login',
        [],
        'Email Password',
        'Sign in',
        ['Forgot password?', 'Create account'],
        ['Back to sign in', 'Send reset link'],
      ],
      [
        'Create account',
        ['Create account'],
        'Name Email Password Country Phone (optional)',
        'Create account',
        ['Back to sign in'],
        ['Forgot password?', 'Sign in'],
      ],
      [
        'Reset password',
        ['Forgot password?'],
        'Email',
        'Send reset link',
        ['Back to sign in'],
        ['Create account', 'Sign in', 'Password'],
      ],
    ])('%s', async (heading, path, labels, submit, shown, absent) => {
      const { form } = drawForm();
      for (const step of path) await press(step);

      expect(screen.getByRole('heading', { name: heading })).toBeDefined();
      const fieldLabels = [...form.querySelectorAll('.field__label')].map(
        (label) => label.textContent,
      );
      expect(fieldLabels.join(' ')).toBe(labels);
      expect(screen.getByRole<HTMLButtonElement>('button', { name: submit }).type).toBe('submit');
      for (const name of [...shown, 'Continue without signing in']) {
        expect(screen.getByRole('button', { name })).toBeDefined();
      }
      for (const name of absent) {
        expect(screen.queryByRole('button', { name })).toBeNull();
      }
    });

    it('marks the address and the password for password managers, by mode', async () => {
      drawForm();
      const email = field('Email');
      expect([email.type, email.autocomplete, email.placeholder, email.required]).toEqual([
        'email',
        'username',
        'Email',
        true,
      ]);
      expect([field('Password').autocomplete, field('Password').placeholder]).toEqual([
        'current-password',
        'Password (10+ characters)',
      ]);

      await press('Create account');
      expect(field('Password').autocomplete).toBe('new-password');
      const phone = field('Phone number');
      expect([phone.type, phone.inputMode, phone.placeholder, phone.required]).toEqual([
        'tel',
        'numeric',
        'Phone number (optional)',
        false,
      ]);
    });
  });

  it.each<['login' | 'register', string, boolean]>([
    ['register', '123456789', false],
    ['register', '1234567890', true],
    ['login', 'x', true],
    ['login', '', false],
  ])('in %s mode the password %j is accepted: %s', async (mode, password, accepted) => {
    const { form } = drawForm();
    if (mode === 'register') {
      await press('Create account');
      type('Name', 'Asha Rao');
    }
    type('Email', 'asha@example.test');
    type('Password', password);

    expect(field('Password').minLength).toBe(mode === 'register' ? 10 : 1);
    expect(form.checkValidity()).toBe(accepted);
  });

  it.each<[string, boolean]>([
    ['', true],
    ['0 98765-43210', true],
    ['12345', true],
    ['1234', false],
    ['1234567890123456', false],
    ['+91 98765', false],
    ['98765 4321x', false],
  ])('phone text %j passes the field rule: %s', async (text, accepted) => {
    const { form } = drawForm();
    await press('Create account');
    fillRegistration();
    type('Phone number', text);

    expect(form.checkValidity()).toBe(accepted);
    expect(field('Phone number').validationMessage).toBe(
      accepted ? '' : 'Use 5 to 15 digits, spaces or hyphens.',
    );
    // The browser reads the pattern as a whole-text match in its strictest syntax.
    const pattern = new RegExp(`^(?:${field('Phone number').pattern})$`, 'v');
    expect(text === '' || pattern.test(text)).toBe(accepted);
    expect(text === '' || isPhoneText(text)).toBe(accepted);
  });

  it.each<[string, string | null]>([
    ['0 98765-43210', '+919876543210'],
    ['00000', null],
    ['0 - 0', null],
    ['', null],
  ])('registers phone %j as %j, then signs in', async (text, phone) => {
    const login = vi.spyOn(apiClient, 'login').mockResolvedValue(pair);
    const { register, onSignedIn } = drawForm();
    await press('Create account');
    fillRegistration();
    type('Phone number', text);
    await press('Create account');

    expect(register).toHaveBeenCalledWith({
      email: 'asha@example.test',
      password: 'long enough',
      displayName: 'Asha Rao',
      country: 'IN',
      phone,
    });
    expect(login).toHaveBeenCalledWith('asha@example.test', 'long enough');
    expect(onSignedIn).toHaveBeenCalledOnce();
  });

  it('moves the dialling code with the country, but not the country with the dialling code', async () => {
    drawForm();
    await press('Create account');
    const country = screen.getByLabelText<HTMLSelectElement>('Country');
    const dial = screen.getByLabelText<HTMLSelectElement>('Country dialling code');
    expect([country.value, dial.value]).toEqual(['IN', 'IN']);
    expect(dial.selectedOptions[0]?.textContent).toBe('IN +91');
    expect(country.selectedOptions[0]?.textContent).toBe('India');

    fireEvent.change(country, { target: { value: 'FR' } });
    expect([country.value, dial.value]).toEqual(['FR', 'FR']);

    fireEvent.change(dial, { target: { value: 'US' } });
    expect([country.value, dial.value]).toEqual(['FR', 'US']);
  });

  it('asks for the authenticator code once the service wants it, and sends it', async () => {
    const login = vi
      .spyOn(apiClient, 'login')
      .mockRejectedValueOnce(refusal('mfa_required', 'Enter the code from your app.'))
      .mockResolvedValueOnce(pair);
    const { form, onSignedIn } = drawForm();
    expect(screen.queryByLabelText('Authenticator code')).toBeNull();
    type('Email', 'asha@example.test');
    type('Password', 'secret');
    await press('Sign in');

    expect(login).toHaveBeenLastCalledWith('asha@example.test', 'secret');
    expect(texts('alert')).toEqual(['Enter the code from your app.']);
    const code = field('Authenticator code');
    expect([code.required, code.inputMode, code.autocomplete, code.placeholder]).toEqual([
      true,
      'numeric',
      'one-time-code',
      'Authenticator code',
    ]);
    expect(form.checkValidity()).toBe(false);
    await press('Sign in');
    expect(login).toHaveBeenCalledOnce();

    // The flag outlives a change of mode.
    await press('Forgot password?');
    expect(screen.queryByLabelText('Authenticator code')).toBeNull();
    await press('Back to sign in');
    type('Password', 'secret');
    type('Authenticator code', '123456');
    await press('Sign in');

    expect(login).toHaveBeenLastCalledWith('asha@example.test', 'secret', '123456');
    expect(onSignedIn).toHaveBeenCalledOnce();
  });

  describe('verification e-mail', () => {
    async function registerUnverified() {
      vi.spyOn(apiClient, 'login').mockRejectedValue(
        refusal('email_unverified', 'Confirm your e-mail address first.'),
      );
      drawForm();
      await press('Create account');
      fillRegistration();
      await press('Create account');
    }

    it('offers to send it again after a sign-in refused for it, and does', async () => {
      const post = vi.spyOn(apiClient, 'post').mockResolvedValue(undefined);
      await registerUnverified();

      expect(screen.getByRole('heading', { name: 'Create account' })).toBeDefined();
      expect(texts('alert')).toEqual(['Confirm your e-mail address first.']);
      await press('Send the verification email again');

      expect(post).toHaveBeenCalledWith('/auth/resend-verification', {
        email: 'asha@example.test',
      });
      expect(texts('alert')).toEqual([]);
      expect(texts('status')).toEqual(['A new verification email is on its way.']);
      expect(
        screen.queryByRole('button', { name: 'Send the verification email again' }),
      ).toBeNull();
    });

    it('keeps the offer when sending fails, with the failure shown', async () => {
      vi.spyOn(apiClient, 'post').mockRejectedValue(new Error('Too many requests.'));
      await registerUnverified();
      await press('Send the verification email again');

      expect(texts('alert')).toEqual(['Too many requests.']);
      expect(
        screen.getByRole('button', { name: 'Send the verification email again' }),
      ).toBeDefined();
    });

    it('withdraws the offer after any other refusal', async () => {
      await registerUnverified();
      vi.spyOn(apiClient, 'login').mockRejectedValue(new Error('Wrong password.'));
      await press('Create account');

      expect(texts('alert')).toEqual(['Wrong password.']);
      expect(
        screen.queryByRole('button', { name: 'Send the verification email again' }),
      ).toBeNull();
    });
  });

  it('sends a reset link without signing in, and stays in that mode', async () => {
    const login = vi.spyOn(apiClient, 'login');
    const post = vi.spyOn(apiClient, 'post').mockResolvedValue(undefined);
    const { onSignedIn } = drawForm();
    await press('Forgot password?');
    type('Email', 'nobody@example.test');
    await press('Send reset link');

    expect(post).toHaveBeenCalledWith('/auth/forgot-password', { email: 'nobody@example.test' });
    expect(texts('status')).toEqual(['If the account exists, a reset link has been sent.']);
    expect(screen.getByRole('heading', { name: 'Reset password' })).toBeDefined();
    expect(login).not.toHaveBeenCalled();
    expect(onSignedIn).not.toHaveBeenCalled();
  });

  it('keeps the message line and the address across changes of mode', async () => {
    vi.spyOn(apiClient, 'login').mockRejectedValue(new Error('Wrong password.'));
    drawForm();
    type('Email', 'asha@example.test');
    type('Password', 'secret');
    await press('Sign in');

    for (const step of ['Create account', 'Back to sign in', 'Forgot password?']) {
      await press(step);
      expect(texts('alert')).toEqual(['Wrong password.']);
      expect(field('Email').value).toBe('asha@example.test');
    }
  });

  it('clears the last message when submitting again', async () => {
    vi.spyOn(apiClient, 'login').mockRejectedValueOnce(new Error('Wrong password.'));
    vi.spyOn(apiClient, 'post').mockResolvedValue(undefined);
    drawForm();
    type('Email', 'asha@example.test');
    type('Password', 'secret');
    await press('Sign in');
    await press('Forgot password?');
    await press('Send reset link');

    expect(texts('alert')).toEqual([]);
    expect(texts('status')).toEqual(['If the account exists, a reset link has been sent.']);
  });

  it('disables the submit button while a submission runs', async () => {
    let answer: (pair: TokenPair) => void = () => undefined;
    vi.spyOn(apiClient, 'login').mockReturnValue(
      new Promise((resolve) => {
        answer = resolve;
      }),
    );
    const { onSignedIn } = drawForm();
    type('Email', 'asha@example.test');
    type('Password', 'secret');
    await press('Sign in');
    const submit = screen.getByRole<HTMLButtonElement>('button', { name: 'Sign in' });
    expect(submit.disabled).toBe(true);

    await act(async () => {
      answer(pair);
      await Promise.resolve();
    });
    expect(onSignedIn).toHaveBeenCalledOnce();
    expect(submit.disabled).toBe(false);
  });

  it('leaves through "Continue without signing in"', async () => {
    const { onCancel } = drawForm();
    await press('Continue without signing in');
    expect(onCancel).toHaveBeenCalledOnce();
  });
});

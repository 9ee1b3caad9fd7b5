import { useId, useState, type SubmitEvent } from 'react';
import { ApiError, errorText } from '../../services/apiClient';
import { apiClient } from '../../services/application';
import { diallingCodes, isPhoneText, phoneNumber } from '../../services/diallingCodes';
import type { Registration } from '../../services/records';
import { auth } from '../../services/resources';
import { MessageLine } from '../blocks/MessageLine';
import { ProductMark } from '../blocks/ProductMark';
import { signInHeadingId } from './signInHeading';
import './signIn.css';

type Mode = 'login' | 'register' | 'forgot';

const headings: Record<Mode, string> = {
  login: 'Login',
  register: 'Create account',
  forgot: 'Reset password',
};

const submitLabels: Record<Mode, string> = {
  login: 'Sign in',
  register: 'Create account',
  forgot: 'Send reset link',
};

/** The region both choices start at. */
const firstRegion = 'IN';

/** The phone rule as the browser reads a pattern: the whole text must match. */
const phonePattern = String.raw`[\d \-]{5,15}`;
/** What the browser says when a filled phone field breaks the rule. */
const phoneRuleText = 'Use 5 to 15 digits, spaces or hyphens.';

export interface SignInFormProps {
  /** The product name shown beside the logo. */
  readonly brand: string;
  readonly onSignedIn: () => void;
  /** "Continue without signing in". */
  readonly onCancel: () => void;
  /** The exchange that creates the account before the sign-in that follows it. */
  readonly register: (registration: Registration) => Promise<unknown>;
}

/** The refusal code of a failure, when the service gave one. */
function problemCode(failure: unknown): string | undefined {
  return failure instanceof ApiError ? failure.problem.code : undefined;
}

/** The text of one field of a submitted form; empty when the form has no such field. */
function fieldText(form: FormData, name: string): string {
  const value = form.get(name);
  return typeof value === 'string' ? value : '';
}

/** Sign-in, registration and password reset in one card, with the second factor when asked. */
export function SignInForm({ brand, onSignedIn, onCancel, register }: SignInFormProps) {
  const [mode, setMode] = useState<Mode>('login');
  const [mfaNeeded, setMfaNeeded] = useState(false);
  const [error, setError] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [waitingAddress, setWaitingAddress] = useState('');
  const [country, setCountry] = useState(firstRegion);
  const [dialRegion, setDialRegion] = useState(firstRegion);
  const [busy, setBusy] = useState(false);
  const phoneLabelId = useId();
  const countryId = useId();

  async function submit(event: SubmitEvent<HTMLFormElement>) {
    event.preventDefault();
    const form = new FormData(event.currentTarget);
    const email = fieldText(form, 'email');
    const password = fieldText(form, 'password');
    const mfaCode = fieldText(form, 'mfaCode');
    setError('');
    setConfirmation('');
    setBusy(true);
    try {
      if (mode === 'forgot') {
        await auth.forgotPassword(apiClient, email);
        setConfirmation('If the account exists, a reset link has been sent.');
        return;
      }
      if (mode === 'register') {
        await register({
          email,
          password,
          displayName: fieldText(form, 'displayName'),
          country,
          phone: phoneNumber(dialRegion, fieldText(form, 'phone')),
        });
      }
      await (mfaCode === ''
        ? apiClient.login(email, password)
        : apiClient.login(email, password, mfaCode));
      onSignedIn();
    } catch (failure) {
      const code = problemCode(failure);
      if (code === 'mfa_required') setMfaNeeded(true);
      setWaitingAddress(code === 'email_unverified' ? email : '');
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  }

  async function resendVerification() {
    try {
      await auth.resendVerification(apiClient, waitingAddress);
      setWaitingAddress('');
      setError('');
      setConfirmation('A new verification email is on its way.');
    } catch (failure) {
      setError(errorText(failure));
    }
  }

  function chooseCountry(code: string) {
    setCountry(code);
    setDialRegion(code);
  }

  const switchTo = (next: Mode) => () => {
    setMode(next);
  };
  const otherMode: Mode = mode === 'login' ? 'forgot' : 'login';
  const regions = diallingCodes();

  return (
    <form className="sign-in__form" onSubmit={(event) => void submit(event)}>
      <div className="sign-in__brand">
        <ProductMark size={32} />
        <span>{brand}</span>
      </div>
      <h2 id={signInHeadingId} className="sign-in__heading">
        {headings[mode]}
      </h2>
      <MessageLine error={error} ok={confirmation} />
      {waitingAddress !== '' && (
        <button
          type="button"
          className="button sign-in__resend"
          onClick={() => void resendVerification()}
        >
          Send the verification email again
        </button>
      )}

      <div className="sign-in__fields">
        {mode === 'register' && (
          <label className="field">
            <span className="field__label">Name</span>
            <input
              className="field__control"
              name="displayName"
              placeholder="Your name"
              autoComplete="name"
              required
            />
          </label>
        )}
        <label className="field">
          <span className="field__label">Email</span>
          <input
            className="field__control"
            name="email"
            type="email"
            placeholder="Email"
            autoComplete="username"
            required
          />
        </label>
        {mode !== 'forgot' && (
          <label className="field">
            <span className="field__label">Password</span>
            <input
              className="field__control"
              name="password"
              type="password"
              placeholder="Password (10+ characters)"
              autoComplete={mode === 'register' ? 'new-password' : 'current-password'}
              minLength={mode === 'register' ? 10 : 1}
              required
            />
          </label>
        )}
        {mode === 'register' && (
          <>
            <div className="field">
              {/* Beside the choice rather than around it, so its name is "Country" alone. */}
              <label className="field__label" htmlFor={countryId}>
                Country
              </label>
              <select
                id={countryId}
                className="field__control"
                value={country}
                onChange={(event) => {
                  chooseCountry(event.currentTarget.value);
                }}
                required
              >
                {regions.map((region) => (
                  <option key={region.code} value={region.code}>
                    {region.name}
                  </option>
                ))}
              </select>
            </div>
            <div className="field" role="group" aria-labelledby={phoneLabelId}>
              <span id={phoneLabelId} className="field__label">
                Phone (optional)
              </span>
              <div className="sign-in__phone">
                <select
                  className="field__control sign-in__dial"
                  aria-label="Country dialling code"
                  value={dialRegion}
                  onChange={(event) => {
                    setDialRegion(event.currentTarget.value);
                  }}
                >
                  {regions.map((region) => (
                    <option key={region.code} value={region.code}>
                      {`${region.code} ${region.dial}`}
                    </option>
                  ))}
                </select>
                <input
                  className="field__control"
                  name="phone"
                  type="tel"
                  inputMode="numeric"
                  autoComplete="tel-national"
                  placeholder="Phone number (optional)"
                  aria-label="Phone number"
                  pattern={phonePattern}
                  title={phoneRuleText}
                  onChange={(event) => {
                    // The pattern also holds for a value the browser restores without an input
                    // event; the shared rule words the message whenever the user types.
                    const text = event.currentTarget.value;
                    event.currentTarget.setCustomValidity(
                      text === '' || isPhoneText(text) ? '' : phoneRuleText,
                    );
                  }}
                />
              </div>
            </div>
          </>
        )}
        {mode === 'login' && mfaNeeded && (
          <label className="field">
            <span className="field__label">Authenticator code</span>
            <input
              className="field__control"
              name="mfaCode"
              inputMode="numeric"
              autoComplete="one-time-code"
              placeholder="Authenticator code"
              required
            />
          </label>
        )}
      </div>

      <button type="submit" className="button button--primary sign-in__submit" disabled={busy}>
        {submitLabels[mode]}
      </button>
      <div className="sign-in__modes">
        <button type="button" className="button button--text" onClick={switchTo(otherMode)}>
          {mode === 'login' ? 'Forgot password?' : 'Back to sign in'}
        </button>
        {mode === 'login' && (
          <button type="button" className="button button--text" onClick={switchTo('register')}>
            Create account
          </button>
        )}
      </div>
      <div className="sign-in__footer">
        <button type="button" className="button button--text sign-in__cancel" onClick={onCancel}>
          Continue without signing in
        </button>
      </div>
    </form>
  );
}

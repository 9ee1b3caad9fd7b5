import { useState } from 'react';
import { apiClient } from '../../services/application';
import type { MfaSetup } from '../../services/records';
import { users } from '../../services/resources';
import { FormBuilder, type FormValues } from '../blocks/FormBuilder';
import { MessageLine } from '../blocks/MessageLine';
import { SectionCard } from '../blocks/SectionCard';
import { useActionRunner } from '../blocks/useActionRunner';
import { useDataLoader } from '../blocks/useDataLoader';
import { formText } from '../blocks/formText';
import './securityCards.css';

/** A sign-in alone must not turn the second factor on or off: both take the current password. */
const changeFields = [{ name: 'code' }, { name: 'currentPassword', kind: 'password' }] as const;

/** The code and the password of a submitted form. */
const codeAndPassword = (values: FormValues) =>
  [formText(values, 'code'), formText(values, 'currentPassword')] as const;

/** Turns the authenticator-app second factor of the account on and off. */
export function TwoStepCard() {
  const { data: user, error: loadError, reload } = useDataLoader(() => users.me(apiClient), []);
  const [setup, setSetup] = useState<MfaSetup>();
  const { run, error: setupError } = useActionRunner();

  async function disable(values: FormValues) {
    await users.disableMfa(apiClient, ...codeAndPassword(values));
    reload();
  }

  async function enable(values: FormValues) {
    await users.enableMfa(apiClient, ...codeAndPassword(values));
    setSetup(undefined);
    reload();
  }

  function content() {
    if (user === undefined) return null;
    if (user.mfaEnabled) {
      return (
        <>
          <p>Enabled for {user.email}. Enter a code to turn it off.</p>
          <FormBuilder fields={changeFields} submitLabel="Disable" onSubmit={disable} />
        </>
      );
    }
    if (setup === undefined) {
      return (
        <button
          type="button"
          className="button button--primary security-card__action"
          onClick={() =>
            void run(async () => {
              setSetup(await users.setUpMfa(apiClient));
            })
          }
        >
          Set up authenticator
        </button>
      );
    }
    return (
      <>
        <p>Add this key to your authenticator app, then enter the 6-digit code.</p>
        <div className="security-card__key">
          <p className="machine-text">{setup.secret}</p>
          <p className="machine-text">{setup.otpauthUri}</p>
        </div>
        <FormBuilder fields={changeFields} submitLabel="Enable" onSubmit={enable} />
      </>
    );
  }

  return (
    <SectionCard title="Two-step verification">
      <div className="security-card">
        <MessageLine error={loadError || setupError} />
        {content()}
      </div>
    </SectionCard>
  );
}

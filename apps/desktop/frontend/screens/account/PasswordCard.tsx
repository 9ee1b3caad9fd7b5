import { apiClient } from '../../services/application';
import type { User } from '../../services/records';
import { users } from '../../services/resources';
import { FormBuilder, type FormValues } from '../blocks/FormBuilder';
import { MessageLine } from '../blocks/MessageLine';
import { SectionCard } from '../blocks/SectionCard';
import { useDataLoader } from '../blocks/useDataLoader';
import { formText } from '../blocks/formText';
import './securityCards.css';

const passwordFields = [
  { name: 'currentPassword', kind: 'password' },
  { name: 'newPassword', kind: 'password' },
] as const;

/**
 * Changes the password. The service then ends every sign-in of the account, this one included,
 * so this computer signs in again at once with the new password.
 */
async function changePassword(user: User, values: FormValues): Promise<void> {
  const newPassword = formText(values, 'newPassword');
  await users.changePassword(apiClient, formText(values, 'currentPassword'), newPassword);
  await apiClient.logout();
  try {
    await apiClient.login(user.email, newPassword);
  } catch {
    // Without a sign-in nothing on screen works any more: start the application afresh.
    window.location.reload();
  }
}

/** Changes the account's password and keeps this computer signed in. */
export function PasswordCard() {
  const { data: user, error } = useDataLoader(() => users.me(apiClient), []);

  return (
    <SectionCard title="Change password">
      <div className="security-card">
        <MessageLine error={error} />
        <p className="muted">Signs out every other device.</p>
        {user !== undefined && (
          <FormBuilder
            fields={passwordFields}
            submitLabel="Change password"
            onSubmit={(values) => changePassword(user, values)}
          />
        )}
      </div>
    </SectionCard>
  );
}

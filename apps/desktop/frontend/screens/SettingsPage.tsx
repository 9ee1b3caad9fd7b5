import type { User } from '../services/records';
import { PasswordCard } from './account/PasswordCard';
import { TwoStepCard } from './account/TwoStepCard';
import { PageHeader } from './blocks/PageHeader';

/** The settings page: an account's second factor and password; a guest has neither. */
export function SettingsPage({ user }: { readonly user: User }) {
  return (
    <div className="page">
      <PageHeader
        title="Settings"
        subtitle="How this computer shares its screen, and your account security."
      />
      {user.isGuest ? (
        <p className="muted">
          Sign in to an account to change its password and turn on two-step verification.
        </p>
      ) : (
        <>
          <TwoStepCard />
          <PasswordCard />
        </>
      )}
    </div>
  );
}

import { useAppStore } from '../../services/useAppStore';
import { PasswordCard } from '../account/PasswordCard';
import { TwoStepCard } from '../account/TwoStepCard';
import { PageHeader } from '../blocks/PageHeader';
import { SectionCard } from '../blocks/SectionCard';
import { BlockedPeopleCard } from './BlockedPeopleCard';
import { QualityCard } from './QualityCard';
import './settings.css';

/** How this computer shares its screen, who may not ask for it, and an account's security. */
export function SettingsPage() {
  const guest = useAppStore((state) => state.guest);
  return (
    <div className="page">
      <PageHeader
        title="Settings"
        subtitle="How this computer shares its screen, and your account security."
      />
      <QualityCard />
      <BlockedPeopleCard />
      {!guest && (
        <>
          <TwoStepCard />
          <PasswordCard />
        </>
      )}
      <SectionCard title="Privacy">
        <p>
          Screen content goes directly between the two computers (or through an encrypted relay) and
          is not stored by the service.
        </p>
      </SectionCard>
    </div>
  );
}

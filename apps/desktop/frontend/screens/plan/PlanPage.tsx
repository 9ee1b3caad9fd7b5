import { apiClient } from '../../services/application';
import { portalAddress } from '../../services/buildConstants';
import type { Usage } from '../../services/records';
import { usage } from '../../services/resources';
import { useAppStore } from '../../services/useAppStore';
import { MessageLine } from '../blocks/MessageLine';
import { PageHeader } from '../blocks/PageHeader';
import { SectionCard } from '../blocks/SectionCard';
import { useDataLoader } from '../blocks/useDataLoader';
import './plan.css';

/** The plan's name and today's usage, and the wait a plan puts before each new connection. */
function UsageLines({ plan, used }: Usage) {
  return (
    <>
      <p>
        Plan: <strong>{plan.name}</strong>. Sessions today: {used.sessionsToday}, minutes today:{' '}
        {used.minutesToday}.
      </p>
      {plan.waitSeconds > 0 && (
        <p>
          After {plan.waitAfterMinutes} minutes a day, each new connection starts after{' '}
          {plan.waitSeconds} seconds.
        </p>
      )}
    </>
  );
}

/** The user's plan and today's usage; a guest is offered an account, an account the portal. */
export function PlanPage() {
  const guest = useAppStore((state) => state.guest);
  const askLogin = useAppStore((state) => state.askLogin);
  const { data, error } = useDataLoader(() => usage.mine(apiClient), []);

  return (
    <div className="page">
      <PageHeader title="Plan and usage" />
      <SectionCard title="Subscription and usage">
        <MessageLine error={error} />
        {data !== undefined && <UsageLines {...data} />}
        {guest ? (
          <button type="button" className="button button--primary plan-action" onClick={askLogin}>
            Create a free account
          </button>
        ) : (
          <p className="muted plan-portal">
            Upgrade or manage billing in the customer portal: {portalAddress}
          </p>
        )}
      </SectionCard>
    </div>
  );
}

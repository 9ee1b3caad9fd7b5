import { apiClient, thisPlatform } from '../../services/application';
import { appVersion } from '../../services/buildConstants';
import { meta, support } from '../../services/resources';
import { FormBuilder } from '../blocks/FormBuilder';
import { formText } from '../blocks/formText';
import { PageHeader } from '../blocks/PageHeader';
import { SectionCard } from '../blocks/SectionCard';
import { newestAnswer, useDataLoader } from '../blocks/useDataLoader';
import { serverReachability, type Reachability } from './serverReachability';
import './help.css';

const abuseFields = [{ name: 'description', kind: 'multiline' }] as const;

/** The colour role of each word of the diagnostics. */
const reachabilityTone: Record<Reachability, string> = {
  reachable: 'help-reachability--ok',
  'not reachable': 'help-reachability--error',
  'checking...': 'muted',
};

/** Whether the service answers, and the word that a relay may be needed. */
function DiagnosticsCard() {
  const health = useDataLoader(() => meta.health(apiClient), []);
  const reachability = serverReachability(health);
  return (
    <SectionCard title="Diagnostics">
      <p>
        Server: <strong className={reachabilityTone[reachability]}>{reachability}</strong>
      </p>
      <p className="muted">
        If a connection fails between two different networks, a relay server is needed.
      </p>
      <button type="button" className="button help-action" onClick={health.reload}>
        Check again
      </button>
    </SectionCard>
  );
}

/** The installed version and the newest one published for this platform, if any. */
function UpdatesCard() {
  const check = useDataLoader(() => meta.latestVersion(apiClient, thisPlatform), []);
  // A failed check says no more than that nothing is known to be published.
  const latest = newestAnswer(check)?.version;
  return (
    <SectionCard title="Updates">
      <p>
        Installed: {appVersion}. Latest published: {latest ?? 'none'}.
      </p>
    </SectionCard>
  );
}

/** Diagnostics, updates, where to get help, and the abuse report. */
export function HelpPage() {
  return (
    <div className="page">
      <PageHeader
        title="Help and support"
        subtitle="Version, support requests and abuse reports."
      />
      <DiagnosticsCard />
      <UpdatesCard />
      <SectionCard title="Help and support">
        <p>
          Signed in? Use the Support button at the bottom right to report an issue with a screenshot
          and chat with the team. Without an account, use the contact page of the website.
        </p>
      </SectionCard>
      <SectionCard title="Report abuse">
        <FormBuilder
          fields={abuseFields}
          submitLabel="Report"
          onSubmit={(values) => support.reportAbuse(apiClient, formText(values, 'description'))}
        />
      </SectionCard>
    </div>
  );
}

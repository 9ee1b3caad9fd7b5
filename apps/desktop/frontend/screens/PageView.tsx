import type { ShellReady } from '../services/application';
import { ConnectPage } from './connect/ConnectPage';
import { HomePage } from './home/HomePage';
import type { Go, PageName } from './navigation';
import { PageToCome } from './PageToCome';
import { SettingsPage } from './SettingsPage';

interface PageViewProps {
  readonly page: PageName;
  readonly ready: ShellReady;
  /** Whether the hub connection is up. */
  readonly online: boolean;
  readonly go: Go;
}

/** The page each name stands for, built with what the shell holds at that moment. */
export function PageView({ page, ready, online, go }: PageViewProps) {
  switch (page) {
    case 'Remote Access':
      return <ConnectPage hub={ready.hub} device={ready.device} />;
    case 'Devices':
      return <PageToCome title="My devices" />;
    case 'Address Book':
      return <PageToCome title="Address Book" />;
    case 'Recent Sessions':
      return <PageToCome title="Recent connections" />;
    case 'Notifications':
      return <PageToCome title="Notifications" />;
    case 'Settings':
      return <SettingsPage user={ready.user} />;
    case 'Help & Support':
      return <PageToCome title="Help & Support" />;
    case 'Plan':
      return <PageToCome title="Plan" />;
    default:
      return <HomePage user={ready.user} device={ready.device} online={online} go={go} />;
  }
}

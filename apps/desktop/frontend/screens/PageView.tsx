import type { ShellReady } from '../services/application';
import { AddressBookPage } from './addressBook/AddressBookPage';
import { ConnectPage } from './connect/ConnectPage';
import { HelpPage } from './help/HelpPage';
import { HomePage } from './home/HomePage';
import { DevicesPage } from './lists/DevicesPage';
import { NotificationsPage } from './lists/NotificationsPage';
import { RecentSessionsPage } from './lists/RecentSessionsPage';
import type { Go, PageName } from './navigation';
import { PlanPage } from './plan/PlanPage';
import { SettingsPage } from './settings/SettingsPage';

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
      return <DevicesPage device={ready.device} />;
    case 'Address Book':
      return <AddressBookPage go={go} />;
    case 'Recent Sessions':
      return <RecentSessionsPage />;
    case 'Notifications':
      return <NotificationsPage />;
    case 'Settings':
      return <SettingsPage />;
    case 'Help & Support':
      return <HelpPage />;
    case 'Plan':
      return <PlanPage />;
    default:
      return <HomePage user={ready.user} device={ready.device} online={online} go={go} />;
  }
}

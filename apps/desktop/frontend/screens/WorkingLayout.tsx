import { useState, useSyncExternalStore } from 'react';
import type { ShellReady } from '../services/application';
import { useAppStore } from '../services/useAppStore';
import { CornerWidget } from './CornerWidget';
import { HostController } from './host/HostController';
import { NavBar } from './NavBar';
import type { PageName } from './navigation';
import { PageView } from './PageView';
import './shell.css';

interface WorkingLayoutProps {
  readonly ready: ShellReady;
  readonly planName: string;
  readonly signOut: () => Promise<void>;
}

/** The navigation beside (or above) the page area, which scrolls on its own. */
export function WorkingLayout({ ready, planName, signOut }: WorkingLayoutProps) {
  const [page, setPage] = useState<PageName>('Home');
  const guest = useAppStore((state) => state.guest);
  const askLogin = useAppStore((state) => state.askLogin);
  const online = useSyncExternalStore(ready.hub.subscribe, () => ready.hub.online);

  return (
    <div className="app-shell">
      <NavBar
        active={page}
        go={setPage}
        displayName={ready.user.displayName}
        planName={planName}
        guest={guest}
        askLogin={askLogin}
        signOut={signOut}
      />
      <main className="app-shell__pages">
        <HostController hub={ready.hub} device={ready.device} />
        {/* A new key builds the page afresh: no page keeps its state across a change. */}
        <PageView key={page} page={page} ready={ready} online={online} go={setPage} />
      </main>
      <CornerWidget guest={guest} />
    </div>
  );
}

import { useEffect, useState } from 'react';
import { shellServices, startShell, type ShellReady } from '../services/application';
import { StartScreen } from './StartScreen';
import { WorkingLayout } from './WorkingLayout';
import './shell.css';

interface AppShellProps {
  /** Ends the account's sign-in and builds a new shell for a fresh guest. */
  readonly signOut: () => Promise<void>;
}

/** The frame a signed-in user or guest works in: navigation, the active page and its company. */
export function AppShell({ signOut }: AppShellProps) {
  const [ready, setReady] = useState<ShellReady>();
  const [error, setError] = useState('');
  const [planName, setPlanName] = useState('');

  useEffect(
    () => startShell(shellServices, { ready: setReady, failed: setError, planName: setPlanName }),
    [],
  );

  if (ready === undefined) {
    return <StartScreen error={error} actionLabel="Sign out" onAction={() => void signOut()} />;
  }
  return <WorkingLayout ready={ready} planName={planName} signOut={signOut} />;
}

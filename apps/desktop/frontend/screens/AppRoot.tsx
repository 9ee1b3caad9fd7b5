import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../services/apiClient';
import { apiClient, appStore, ensureSignIn } from '../services/application';
import { useAppStore } from '../services/useAppStore';
import { SignInOverlay } from './account/SignInOverlay';
import { AppShell } from './AppShell';
import { StartScreen } from './StartScreen';

/**
 * The top of the interface: makes sure somebody is signed in (a guest when nobody is), then
 * shows the shell, and the sign-in overlay above it when asked for. Signing in or out builds a
 * new shell from scratch.
 */
export function AppRoot() {
  const [ready, setReady] = useState(false);
  const [error, setError] = useState('');
  const [generation, setGeneration] = useState(0);
  const loginOpen = useAppStore((state) => state.loginOpen);

  // The state settles only once the sign-in has answered, so a start never redraws at once.
  const start = useCallback(
    () =>
      ensureSignIn(apiClient).then(
        () => {
          setReady(true);
        },
        (failure: unknown) => {
          setError(errorText(failure));
        },
      ),
    [],
  );

  useEffect(() => {
    void start();
  }, [start]);

  const rebuild = useCallback(() => {
    appStore.update({ loginOpen: false });
    setReady(false);
    setGeneration((current) => current + 1);
    void start();
  }, [start]);

  const signOut = useCallback(async () => {
    await apiClient.logout();
    rebuild();
  }, [rebuild]);

  if (!ready) {
    const tryAgain = () => {
      setError('');
      void start();
    };
    return <StartScreen error={error} actionLabel="Try again" onAction={tryAgain} />;
  }
  return (
    <>
      <AppShell key={generation} signOut={signOut} />
      {loginOpen && <SignInOverlay onSignedIn={rebuild} />}
    </>
  );
}

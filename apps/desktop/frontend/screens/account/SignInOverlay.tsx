import { useEffect, useRef, useState } from 'react';
import { apiClient, appStore } from '../../services/application';
import type { Registration } from '../../services/records';
import { users } from '../../services/resources';
import { DialogFrame } from '../blocks/DialogFrame';
import { SignInForm } from './SignInForm';
import { signInHeadingId } from './signInHeading';
import './signIn.css';

export interface SignInOverlayProps {
  /** Called once the user is signed in with the new account or the existing one. */
  readonly onSignedIn: () => void;
}

/** How an account is created: a guest's own account is converted, so it keeps its device. */
function registrationExchange(guest: boolean): (registration: Registration) => Promise<unknown> {
  return guest
    ? (registration) => users.upgrade(apiClient, registration)
    : (registration) => apiClient.register(registration);
}

function cancel() {
  appStore.update({ loginOpen: false });
}

/** The sign-in form as a modal layer over the whole window; the shell stays alive beneath it. */
export function SignInOverlay({ onSignedIn }: SignInOverlayProps) {
  // Whether this is a guest is read once: the overlay keeps the exchange it was opened with.
  const [register] = useState(() => registrationExchange(appStore.snapshot().guest));
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    box.current?.querySelector<HTMLElement>('input, select')?.focus();
  }, []);

  return (
    <DialogFrame ref={box} labelledBy={signInHeadingId} className="sign-in">
      <SignInForm brand="Corvane" onSignedIn={onSignedIn} onCancel={cancel} register={register} />
    </DialogFrame>
  );
}

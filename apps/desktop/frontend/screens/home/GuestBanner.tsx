import { useAppStore } from '../../services/useAppStore';

/** What a guest may do without an account, and the way to make one. */
export function GuestBanner() {
  const askLogin = useAppStore((state) => state.askLogin);
  return (
    <div className="guest-banner">
      <div className="guest-banner__lines">
        <p className="guest-banner__title">
          You are using Corvane without an account. No sign-in needed.
        </p>
        <p className="muted">
          Without an account: 10 minutes a day with one computer. A free account removes the time
          limit, allows 20 devices and keeps this device ID.
        </p>
      </div>
      <button type="button" className="button button--primary" onClick={askLogin}>
        Create free account
      </button>
    </div>
  );
}

import { useAppStore } from '../services/useAppStore';
import { AdBanner } from './AdBanner';
import { SupportWidget } from './support/SupportWidget';

/**
 * The corner of the window outside the pages: the advertisement banner for a guest, the support
 * button for an account. Both go away entirely while this computer is helped or helping, so
 * nothing covers a session; the banner is fetched afresh when it returns.
 */
export function CornerWidget({ guest }: { readonly guest: boolean }) {
  const busy = useAppStore((state) => state.hosting || state.viewing);
  if (busy) return null;
  return guest ? <AdBanner /> : <SupportWidget />;
}

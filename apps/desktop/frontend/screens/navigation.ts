import type { IconName } from './blocks/Icon';

/** The pages of the shell, named by their labels; other pages lead to one by this name. */
export type PageName =
  | 'Home'
  | 'Remote Access'
  | 'Devices'
  | 'Address Book'
  | 'Recent Sessions'
  | 'Notifications'
  | 'Settings'
  | 'Help & Support'
  | 'Plan';

/** Makes the named page the active one. */
export type Go = (page: PageName) => void;

/** The navigation entries, top to bottom. "Plan" has none: the account box leads to it. */
export const navigationEntries: readonly { readonly page: PageName; readonly icon: IconName }[] = [
  { page: 'Home', icon: 'home' },
  { page: 'Remote Access', icon: 'monitor' },
  { page: 'Devices', icon: 'devices' },
  { page: 'Address Book', icon: 'book' },
  { page: 'Recent Sessions', icon: 'clock' },
  { page: 'Notifications', icon: 'bell' },
  { page: 'Settings', icon: 'settings' },
  { page: 'Help & Support', icon: 'help' },
];

/** The line under the user's name in the account box. */
export function planLine(guest: boolean, planName: string): string {
  if (guest) return 'Not signed in';
  return planName === '' ? 'Plan' : planName;
}

import type { User } from '../../services/records';

/** The greeting for a local hour of the day, 0 to 23. */
export function greeting(hour: number): string {
  if (hour < 12) return 'Good morning';
  if (hour < 17) return 'Good afternoon';
  return 'Good evening';
}

/** The heading of Home: the greeting, and an account's first name after it; a guest has none. */
export function greetingHeading(user: User, hour: number): string {
  if (user.isGuest) return greeting(hour);
  const [firstName = ''] = user.displayName.trim().split(/\s+/);
  return `${greeting(hour)}, ${firstName}`;
}

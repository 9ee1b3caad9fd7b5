import type { Contact } from '../../services/records';

/** A device ID as it may be typed: nine digits, with white space anywhere around and among them. */
export function isDeviceIdText(text: string): boolean {
  return /^\s*(?:\d\s*){9}$/.test(text);
}

/** A typed device ID as the service takes it: without its white space. */
export function deviceIdOf(text: string): string {
  return text.replace(/\s/g, '');
}

/**
 * Whether `contact` is found by the search text: by a part of its name in any case, or by a part
 * of its ID typed with or without the spaces of its grouped form.
 */
export function contactMatches(contact: Contact, search: string): boolean {
  const wanted = search.trim().toLowerCase();
  return (
    wanted === '' ||
    contact.name.toLowerCase().includes(wanted) ||
    contact.devicePublicId.includes(deviceIdOf(wanted))
  );
}

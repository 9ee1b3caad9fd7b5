import { normalizeDeviceId } from '../../services/deviceIds';
import type { Contact } from '../../services/records';

/**
 * Whether `contact` is found by the search text: by a part of its name in any case, or by a part
 * of its ID typed with or without the spaces of its grouped form.
 */
export function contactMatches(contact: Contact, search: string): boolean {
  const wanted = search.trim().toLowerCase();
  return (
    wanted === '' ||
    contact.name.toLowerCase().includes(wanted) ||
    contact.devicePublicId.includes(normalizeDeviceId(wanted))
  );
}

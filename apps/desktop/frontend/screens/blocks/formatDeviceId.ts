import { normalizeDeviceId } from '../../services/deviceIds';

/**
 * A device ID as people read it: white space removed, then a space after every run of three
 * digits that another digit follows, so nine digits show as three groups.
 */
export function formatDeviceId(text: string): string {
  return normalizeDeviceId(text).replace(/\d{3}(?=\d)/g, '$& ');
}

/** A remote computer as it is called on screen: by its saved name if it has one, else by its ID. */
export function deviceTitle(name: string | undefined, id: string): string {
  return name !== undefined && name !== '' ? name : formatDeviceId(id);
}

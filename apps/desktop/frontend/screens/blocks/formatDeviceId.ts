import { normalizeDeviceId } from '../../services/deviceIds';

/**
 * A device ID as people read it: white space removed, then a space after every run of three
 * digits that another digit follows, so nine digits show as three groups.
 */
export function formatDeviceId(text: string): string {
  return normalizeDeviceId(text).replace(/\d{3}(?=\d)/g, '$& ');
}

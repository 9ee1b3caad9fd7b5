import { deviceIdDigits } from '../../services/deviceIds';

/** The ID the page address asks to connect to (`?connect=`): its digits, at most nine. */
export function connectQueryTarget(search: string): string {
  const asked = new URLSearchParams(search).get('connect') ?? '';
  return asked.replace(/\D/g, '').slice(0, deviceIdDigits);
}

/** How many digits a device ID has. */
export const deviceIdDigits = 9;

/** A device ID as it is sent: every white space removed, wherever it was typed or pasted. */
export function normalizeDeviceId(text: string): string {
  return text.replace(/\s/g, '');
}

/** A typed text that is a device ID: its digits, with white space anywhere around and among them. */
export function isDeviceIdText(text: string): boolean {
  const digits = normalizeDeviceId(text);
  return digits.length === deviceIdDigits && /^\d+$/.test(digits);
}

/** A device ID as it is sent: every white space removed, wherever it was typed or pasted. */
export function normalizeDeviceId(text: string): string {
  return text.replace(/\s/g, '');
}

/** The longest file name kept, in UTF-16 code units; the end is kept, so the extension stays. */
const longestName = 120;

/** Characters no Windows file name may hold, besides the control characters. */
const forbidden = '<>:"|?*';

/** Whether `character` may stay in a file name: not a control character and not forbidden. */
function allowedInName(character: string): boolean {
  return character.charCodeAt(0) > 0x1f && !forbidden.includes(character);
}

/**
 * A name that is safe to show and to save under: no folders, no control or forbidden
 * characters, no leading dots (nothing hidden, nothing that climbs), and at most 120 code units.
 */
export function safeFileName(text: string): string {
  const base = text.slice(Math.max(text.lastIndexOf('/'), text.lastIndexOf('\\')) + 1);
  // Characters are only dropped, never reordered, so what remains joins up as it was.
  const kept = Array.from(base).filter(allowedInName).join('');
  const name = kept.trim().replace(/^\.+/, '').slice(-longestName);
  return name === '' ? 'file' : name;
}

const kibibyte = 1024;
const mebibyte = 1024 * kibibyte;

/** A byte count as people read it: megabytes with one decimal, below that whole kilobytes. */
export function formatSize(bytes: number): string {
  if (bytes >= mebibyte) return `${(bytes / mebibyte).toFixed(1)} MB`;
  return `${String(Math.ceil(bytes / kibibyte))} KB`;
}

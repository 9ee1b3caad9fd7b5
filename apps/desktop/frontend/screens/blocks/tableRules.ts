import { nameWords } from './nameWords';

/**
 * The header of a column: "Corvane ID" for `publicId`; any other key loses a trailing "Utc" and
 * then "At", and reads as words with the first capitalised (`lastSeenAtUtc` gives "Last seen").
 */
export function columnLabel(column: string): string {
  if (column === 'publicId') return 'Corvane ID';
  const words = nameWords(column.replace(/Utc$/, '').replace(/At$/, ''));
  return words.charAt(0).toUpperCase() + words.slice(1);
}

/** Whether a cell has nothing to show: no value or empty text. */
export function isBlank(value: unknown): boolean {
  return value === undefined || value === null || value === '';
}

/** A time the service wrote, as the local date and time in the user's locale. */
export function localDateTime(serviceTime: string): string {
  return new Date(serviceTime).toLocaleString();
}

/** A text that begins with a date and a time of day, as the service writes its times. */
const timestampStart = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/;

/**
 * The text of a cell that is neither blank, a status nor a device ID: a time in the user's
 * locale, a permission list in short names, an end reason in words, or the value as it is.
 */
export function cellText(column: string, value: unknown): string {
  const text = String(value);
  if (timestampStart.test(text)) return localDateTime(text);
  if (/granted|permissions/i.test(column)) {
    return text === 'None'
      ? '-'
      : text.replace('ScreenView', 'View').replace('FileTransfer', 'Files');
  }
  if (/reason/i.test(column)) return text.replaceAll('_', ' ');
  return text;
}

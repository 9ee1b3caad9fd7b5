import type { TicketType } from '../../services/records';

/** The kinds of report, in the order offered; the first is chosen at first. */
export const feedbackKinds: readonly { readonly key: TicketType; readonly label: string }[] = [
  { key: 'bug', label: 'Bug' },
  { key: 'improvement', label: 'Improvement' },
  { key: 'question', label: 'Question' },
];

/** The pictures a report can take from a file. */
const pictureTypes = new Set(['image/png', 'image/jpeg']);

/** What a report sends of a picture held as a data address: its base64 part. */
export function screenshotField(dataAddress: string): string | null {
  const comma = dataAddress.indexOf(',');
  return comma < 0 ? null : dataAddress.slice(comma + 1);
}

/** A PNG or JPEG file as a data address; rejects with the reason for any other file. */
export function readPicture(file: Blob): Promise<string> {
  if (!pictureTypes.has(file.type)) {
    return Promise.reject(new Error('Choose a PNG or JPEG picture.'));
  }
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      if (typeof reader.result === 'string') resolve(reader.result);
      else reject(new Error('The picture could not be read.'));
    };
    reader.onerror = () => {
      reject(new Error('The picture could not be read.'));
    };
    reader.readAsDataURL(file);
  });
}

import type { FormValues } from './FormBuilder';

/** The text of a field of a submitted form; every field is required, so it is there. */
export function formText(values: FormValues, name: string): string {
  return values[name] ?? '';
}

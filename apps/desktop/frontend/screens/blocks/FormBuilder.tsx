import { useId, useState } from 'react';
import { errorText } from '../../services/apiClient';
import { MessageLine } from './MessageLine';
import { nameWords } from './nameWords';
import './blocks.css';

/** One field of a form: one line of text (the default), hidden text, or three lines. */
export interface FormField {
  name: string;
  kind?: 'text' | 'password' | 'multiline';
}

/** What a form submits: each field's text by its name, or null when it was left empty. */
export type FormValues = Record<string, string | null>;

/** The props of {@link FormBuilder}. */
export interface FormBuilderProps {
  fields: readonly FormField[];
  submitLabel: string;
  onSubmit: (values: FormValues) => Promise<unknown>;
}

/** The record of the form's fields as they stand. */
function valuesOf(form: HTMLFormElement, fields: readonly FormField[]): FormValues {
  const entries = new FormData(form);
  return Object.fromEntries(
    fields.map(({ name }) => {
      const text = entries.get(name);
      return [name, typeof text === 'string' && text !== '' ? text : null];
    }),
  );
}

/** The control of one field, labelled by `id`. */
function FieldControl({ field, id }: { field: FormField; id: string }) {
  const { name, kind = 'text' } = field;
  if (kind === 'multiline') {
    return <textarea id={id} name={name} className="field__control" rows={3} required />;
  }
  if (kind === 'password') {
    // The browser offers a generated password for a new one and the saved one otherwise.
    const purpose = name.toLowerCase().includes('new') ? 'new-password' : 'current-password';
    return (
      <input
        id={id}
        name={name}
        type="password"
        className="field__control"
        autoComplete={purpose}
        required
      />
    );
  }
  return <input id={id} name={name} type="text" className="field__control" required />;
}

/**
 * A form of required fields in one or two columns with a message line above and the submit
 * button below. A submission hands over the fields' record; success says "Saved." and empties
 * the fields, failure shows its text.
 */
export function FormBuilder({ fields, submitLabel, onSubmit }: FormBuilderProps) {
  const idPrefix = useId();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [ok, setOk] = useState('');

  async function submit(form: HTMLFormElement) {
    const values = valuesOf(form, fields);
    setBusy(true);
    setError('');
    setOk('');
    try {
      await onSubmit(values);
      setOk('Saved.');
      form.reset();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  }

  return (
    <form
      className="form-builder"
      onSubmit={(event) => {
        event.preventDefault();
        void submit(event.currentTarget);
      }}
    >
      <div className="form-builder__message">
        <MessageLine error={error} ok={ok} />
      </div>
      {fields.map((field) => {
        const id = `${idPrefix}-${field.name}`;
        return (
          <div
            key={field.name}
            className={field.kind === 'multiline' ? 'field form-builder__wide' : 'field'}
          >
            <label htmlFor={id} className="field__label">
              {nameWords(field.name)}
            </label>
            <FieldControl field={field} id={id} />
          </div>
        );
      })}
      <div className="form-builder__foot">
        <button type="submit" className="button button--primary" disabled={busy}>
          {submitLabel}
        </button>
      </div>
    </form>
  );
}

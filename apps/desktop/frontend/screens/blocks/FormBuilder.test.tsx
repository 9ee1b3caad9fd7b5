import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { FormBuilder, type FormField, type FormValues } from './FormBuilder';

const fields: readonly FormField[] = [
  { name: 'currentPassword', kind: 'password' },
  { name: 'newPassword', kind: 'password' },
  { name: 'displayName' },
  { name: 'message', kind: 'multiline' },
];

type Submit = (values: FormValues) => Promise<unknown>;

/** Draws the form over `onSubmit`; answers the controls by their labels. */
function drawForm(onSubmit: Submit) {
  render(<FormBuilder fields={fields} submitLabel="Save" onSubmit={onSubmit} />);
  const submit = screen.getByRole<HTMLButtonElement>('button', { name: 'Save' });
  if (submit.form === null) throw new Error('the submit button stands outside a form');
  return {
    element: submit.form,
    submit,
    current: screen.getByLabelText<HTMLInputElement>('current password'),
    next: screen.getByLabelText<HTMLInputElement>('new password'),
    name: screen.getByLabelText<HTMLInputElement>('display name'),
    message: screen.getByLabelText<HTMLTextAreaElement>('message'),
  };
}

function fill(control: HTMLInputElement | HTMLTextAreaElement, text: string) {
  fireEvent.change(control, { target: { value: text } });
}

describe('FormBuilder', () => {
  afterEach(cleanup);

  it('labels each required field by its name and draws it by its kind', () => {
    const form = drawForm(() => Promise.resolve());
    const drawn = [form.current, form.next, form.name, form.message].map((control) => ({
      tag: control.tagName,
      type: control.getAttribute('type'),
      autocomplete: control.getAttribute('autocomplete'),
      rows: control.getAttribute('rows'),
      required: control.required,
    }));
    expect(drawn).toEqual([
      {
        tag: 'INPUT',
        type: 'password',
        autocomplete: 'current-password',
        rows: null,
        required: true,
      },
      { tag: 'INPUT', type: 'password', autocomplete: 'new-password', rows: null, required: true },
      { tag: 'INPUT', type: 'text', autocomplete: null, rows: null, required: true },
      { tag: 'TEXTAREA', type: null, autocomplete: null, rows: '3', required: true },
    ]);
  });

  it('sends the record while the button is disabled, then says "Saved." and empties the fields', async () => {
    let finish: () => void = () => undefined;
    const onSubmit = vi.fn<Submit>(
      () =>
        new Promise<void>((resolve) => {
          finish = resolve;
        }),
    );
    const form = drawForm(onSubmit);
    fill(form.current, 'old secret');
    fill(form.next, 'new secret');
    fill(form.name, 'Ada');
    fill(form.message, 'first line\nsecond line');

    fireEvent.click(form.submit);

    expect(onSubmit).toHaveBeenCalledWith({
      currentPassword: 'old secret',
      newPassword: 'new secret',
      displayName: 'Ada',
      message: 'first line\nsecond line',
    });
    expect(form.submit.disabled).toBe(true);

    await act(async () => {
      finish();
      await Promise.resolve();
    });
    expect(screen.getByRole('status').textContent).toBe('Saved.');
    expect([form.current, form.next, form.name, form.message].map((c) => c.value)).toEqual([
      '',
      '',
      '',
      '',
    ]);
    expect(form.submit.disabled).toBe(false);
  });

  it('sends null for a field left empty', async () => {
    const onSubmit = vi.fn<Submit>(() => Promise.resolve());
    const form = drawForm(onSubmit);
    fill(form.name, 'Ada');

    // Submitting the form itself skips the browser's check of required fields.
    await act(async () => {
      fireEvent.submit(form.element);
      await Promise.resolve();
    });

    expect(onSubmit).toHaveBeenCalledWith({
      currentPassword: null,
      newPassword: null,
      displayName: 'Ada',
      message: null,
    });
  });

  it('shows the failure, keeps the fields and clears the message on the next submit', async () => {
    const onSubmit = vi
      .fn<Submit>(() => Promise.resolve())
      .mockRejectedValueOnce(new Error('Wrong password.'));
    const form = drawForm(onSubmit);
    for (const control of [form.current, form.next, form.name, form.message]) fill(control, 'x');

    await act(async () => {
      fireEvent.click(form.submit);
      await Promise.resolve();
    });
    expect(screen.getByRole('alert').textContent).toBe('Wrong password.');
    expect(form.name.value).toBe('x');
    expect(form.submit.disabled).toBe(false);

    await act(async () => {
      fireEvent.click(form.submit);
      await Promise.resolve();
    });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('status').textContent).toBe('Saved.');
  });
});

import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../services/apiClient';
import { apiClient, appStore } from '../../services/application';
import type { Contact } from '../../services/records';
import { AddressBookPage } from './AddressBookPage';
import { settle } from '../settle';

const desk: Contact = { id: 'c1', name: 'Reception desk', devicePublicId: '123456789' };
const lab: Contact = { id: 'c2', name: 'Lab workstation', devicePublicId: '987654321' };

/** The service holding `book` as the address book; each later read answers the next list given. */
function serve(...books: Contact[][]) {
  const get = vi.spyOn(apiClient, 'get');
  for (const book of books) get.mockResolvedValueOnce(book);
  return get;
}

async function drawPage(go = vi.fn()) {
  render(<AddressBookPage go={go} />);
  await settle();
  return go;
}

async function click(name: string, inside: HTMLElement = document.body) {
  fireEvent.click(within(inside).getByRole('button', { name }));
  await settle();
}

function type(label: string, text: string) {
  fireEvent.change(screen.getByLabelText(label), { target: { value: text } });
}

const heading = () => screen.getByRole('banner').textContent;
const shownNames = () =>
  screen
    .queryAllByRole('row')
    .slice(1)
    .map((row) => within(row).getAllByRole('cell')[0]?.textContent);
const addDialog = () => screen.getByRole('dialog', { name: 'Add device' });

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  appStore.update({ pending: null });
});

describe('AddressBookPage', () => {
  it('shows "Loading..." until the book is read, then says when it is empty', async () => {
    let answer: (book: Contact[]) => void = () => undefined;
    vi.spyOn(apiClient, 'get').mockReturnValue(
      new Promise((resolve) => {
        answer = resolve;
      }),
    );
    render(<AddressBookPage go={vi.fn()} />);
    expect(screen.getByText('Loading...')).toBeDefined();

    await act(async () => {
      answer([]);
      await Promise.resolve();
    });
    expect(screen.getByText('No saved devices yet.')).toBeDefined();
    expect(heading()).toContain('0 devices');
  });

  it.each([
    { search: '', names: ['Reception desk', 'Lab workstation'] },
    { search: '  LAB ', names: ['Lab workstation'] },
    // An ID searched in its grouped form.
    { search: '123 456', names: ['Reception desk'] },
    { search: '654', names: ['Lab workstation'] },
    { search: 'printer', names: [] },
  ])('searching "$search" shows $names', async ({ search, names }) => {
    serve([desk, lab]);
    await drawPage();
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search address book' }), {
      target: { value: search },
    });
    expect(shownNames()).toEqual(names);
  });

  it('counts every contact, also when the search matches none', async () => {
    serve([desk]);
    await drawPage();
    expect(heading()).toContain('1 device');
    expect(screen.getByText('123 456 789').className).toContain('machine-text');

    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'printer' } });

    expect(heading()).toBe('Address book1 deviceAdd device');
    expect(screen.queryByRole('table')).toBeNull();
    expect(screen.getByText('Nothing matches your search.')).toBeDefined();
  });

  it('connects to a contact by its name through the remote access page, viewing only', async () => {
    serve([desk, lab]);
    const go = await drawPage();

    fireEvent.click(
      within(screen.getByRole('row', { name: /^Lab workstation/ })).getByRole('button', {
        name: 'Connect',
      }),
    );

    expect(appStore.snapshot().pending).toEqual({
      target: '987654321',
      control: false,
      name: 'Lab workstation',
    });
    expect(go).toHaveBeenCalledWith('Remote Access');
  });

  describe('adding a device', () => {
    it.each(['1234567890', '12345678', '123 456 78a', 'one two three'])(
      'refuses the ID "%s" before asking the service',
      async (id) => {
        serve([]);
        const post = vi.spyOn(apiClient, 'post');
        await drawPage();
        await click('Add device');
        type('Device name', 'Front office');
        type('Corvane ID', id);

        await click('Save', addDialog());

        expect(post).not.toHaveBeenCalled();
        expect(addDialog()).toBeDefined();
        expect(screen.getByLabelText<HTMLInputElement>('Corvane ID').validity.valid).toBe(false);
      },
    );

    it('saves the ID without its spaces, closes, empties its fields and reads the book again', async () => {
      const get = serve([], [desk]);
      const post = vi.spyOn(apiClient, 'post').mockResolvedValue(undefined);
      await drawPage();
      await click('Add device');
      expect(document.activeElement).toBe(screen.getByLabelText('Device name'));
      expect(screen.getByLabelText('Corvane ID').getAttribute('aria-describedby')).toBe(
        screen.getByText('9 digits').id,
      );
      type('Device name', 'Reception desk');
      type('Corvane ID', ' 123 456\t789 ');

      await click('Save', addDialog());

      expect(post).toHaveBeenCalledWith('/contacts', {
        name: 'Reception desk',
        devicePublicId: '123456789',
      });
      expect(screen.queryByRole('dialog')).toBeNull();
      expect(get).toHaveBeenCalledTimes(2);
      expect(shownNames()).toEqual(['Reception desk']);
      await click('Add device');
      expect(screen.getByLabelText<HTMLInputElement>('Device name').value).toBe('');
      expect(screen.getByLabelText<HTMLInputElement>('Corvane ID').value).toBe('');
    });

    it('sends one save however often "Save" is pressed while it runs', async () => {
      serve([], [desk]);
      let answer: () => void = () => undefined;
      const post = vi.spyOn(apiClient, 'post').mockReturnValue(
        new Promise((resolve) => {
          answer = () => {
            resolve(undefined);
          };
        }),
      );
      await drawPage();
      await click('Add device');
      type('Device name', 'Reception desk');
      type('Corvane ID', '123456789');

      await click('Save', addDialog());
      await click('Save', addDialog());
      expect(post).toHaveBeenCalledTimes(1);
      answer();
      await settle();

      expect(screen.queryByRole('dialog')).toBeNull();
    });

    it('keeps what was typed when cancelled and opened again, and a refusal in the dialog', async () => {
      serve([]);
      vi.spyOn(apiClient, 'post').mockRejectedValue(
        new ApiError({ status: 409, title: 'That device is in your address book already.' }),
      );
      await drawPage();
      await click('Add device');
      type('Device name', 'Front office');
      type('Corvane ID', '123 456 789');
      await click('Cancel', addDialog());
      expect(screen.queryByRole('dialog')).toBeNull();

      await click('Add device');
      expect(screen.getByLabelText<HTMLInputElement>('Device name').value).toBe('Front office');
      expect(screen.getByLabelText<HTMLInputElement>('Corvane ID').value).toBe('123 456 789');

      await click('Save', addDialog());
      expect(within(addDialog()).getByRole('alert').textContent).toBe(
        'That device is in your address book already.',
      );
      // Opening the dialog afresh starts without the old failure.
      fireEvent.keyDown(addDialog(), { key: 'Escape' });
      await click('Add device');
      expect(within(addDialog()).queryByRole('alert')).toBeNull();
      expect(screen.getByLabelText<HTMLInputElement>('Device name').value).toBe('Front office');
    });
  });

  describe('removing a device', () => {
    const removeDialog = () => screen.getByRole('alertdialog', { name: 'Remove device' });

    it('asks first, then removes it and reads the book again', async () => {
      const get = serve([desk, lab], [lab]);
      const del = vi.spyOn(apiClient, 'del').mockResolvedValue(undefined);
      await drawPage();

      await click('Remove Reception desk');
      expect(within(removeDialog()).getByRole('heading').textContent).toBe(
        'Remove Reception desk?',
      );
      expect(document.activeElement?.textContent).toBe('Cancel');
      await click('Remove', removeDialog());

      expect(del).toHaveBeenCalledWith('/contacts/c1');
      expect(screen.queryByRole('alertdialog')).toBeNull();
      expect(get).toHaveBeenCalledTimes(2);
      expect(shownNames()).toEqual(['Lab workstation']);
    });

    it('keeps the dialog open with the refusal, and cancelling removes nothing', async () => {
      serve([desk]);
      const del = vi
        .spyOn(apiClient, 'del')
        .mockRejectedValue(new ApiError({ status: 404, title: 'There is no such contact.' }));
      await drawPage();

      await click('Remove Reception desk');
      await click('Remove', removeDialog());
      expect(within(removeDialog()).getByRole('alert').textContent).toBe(
        'There is no such contact.',
      );
      await click('Cancel', removeDialog());

      expect(del).toHaveBeenCalledTimes(1);
      expect(shownNames()).toEqual(['Reception desk']);
    });
  });
});

import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { apiClient } from '../../services/application';
import type { ListAnswer } from '../../services/records';
import { ResourceListPage } from './ResourceListPage';
import type { ActionRunner } from './useActionRunner';

interface DeviceRow extends Record<string, unknown> {
  id: string;
  name: string;
  publicId: string;
}

/** 45 devices named "Device 1" to "Device 45", whose IDs repeat the number's last digit. */
const devices: DeviceRow[] = Array.from({ length: 45 }, (_, index) => ({
  id: `d-${String(index + 1)}`,
  name: `Device ${String(index + 1)}`,
  publicId: String((index + 1) % 10).repeat(9),
}));

/** The service answering `answer(page)` for the page number asked for; records the paths. */
function serve(answer: (page: number) => ListAnswer<DeviceRow>) {
  return vi.spyOn(apiClient, 'get').mockImplementation((path: string) => {
    const page = Number(/[?&]page=(\d+)$/.exec(path)?.[1]);
    return Promise.resolve(answer(page));
  });
}

/** Pages of 20 over the 45 devices. */
const pagedDevices = (page: number): ListAnswer<DeviceRow> => ({
  items: devices.slice((page - 1) * 20, page * 20),
  totalCount: devices.length,
  pageSize: 20,
});

type RowActions = (row: DeviceRow, run: ActionRunner['run']) => ReactNode;

/** Draws the page and lets its first load arrive. */
async function drawPage(path: string, rowActions?: RowActions) {
  await act(async () => {
    render(
      <ResourceListPage<DeviceRow>
        title="Devices"
        path={path}
        columns={['name', 'publicId']}
        {...(rowActions && { rowActions })}
      />,
    );
    await Promise.resolve();
  });
}

async function click(name: string) {
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name }));
    await Promise.resolve();
  });
}

function search(text: string) {
  fireEvent.change(screen.getByRole('searchbox', { name: 'Search' }), { target: { value: text } });
}

/** The names in the table's rows; none when the page says there is nothing instead. */
function shownNames(): string[] {
  const table = screen.queryByRole('table');
  if (table === null) {
    expect(screen.getByText('Nothing here yet.')).toBeDefined();
    return [];
  }
  return within(table)
    .getAllByRole('row')
    .slice(1)
    .map((row) => within(row).getAllByRole('cell')[0]?.textContent ?? '');
}

describe('ResourceListPage', () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it('shows "Loading..." until the first answer, then the total', async () => {
    let answer: (list: ListAnswer<DeviceRow>) => void = () => undefined;
    vi.spyOn(apiClient, 'get').mockReturnValue(
      new Promise((resolve) => {
        answer = resolve;
      }),
    );
    render(<ResourceListPage title="Devices" path="/devices" columns={['name']} />);
    expect(screen.getAllByText('Loading...')).toHaveLength(2);

    await act(async () => {
      answer(devices.slice(0, 3));
      await Promise.resolve();
    });
    expect(screen.getByText('3 in total')).toBeDefined();
    expect(shownNames()).toEqual(['Device 1', 'Device 2', 'Device 3']);
    expect(screen.queryByRole('navigation', { name: 'Pages' })).toBeNull();
  });

  it('pages 45 records by 20 over three pages', async () => {
    const get = serve(pagedDevices);
    await drawPage('/devices?mine=true');
    const pager = screen.getByRole('navigation', { name: 'Pages' });
    const state = () => ({
      text: within(pager).getByText(/^Page/).textContent,
      previous: within(pager).getByRole<HTMLButtonElement>('button', { name: 'Previous' }).disabled,
      next: within(pager).getByRole<HTMLButtonElement>('button', { name: 'Next' }).disabled,
      rows: shownNames().length,
    });

    expect(state()).toEqual({ text: 'Page 1 of 3', previous: true, next: false, rows: 20 });
    await click('Next');
    expect(state()).toEqual({ text: 'Page 2 of 3', previous: false, next: false, rows: 20 });
    await click('Next');
    expect(state()).toEqual({ text: 'Page 3 of 3', previous: false, next: true, rows: 5 });
    expect(screen.getByText('45 in total')).toBeDefined();
    expect(get.mock.calls.map(([path]) => path)).toEqual([
      '/devices?mine=true&page=1',
      '/devices?mine=true&page=2',
      '/devices?mine=true&page=3',
    ]);
  });

  it.each([
    { text: '', rows: 20 },
    { text: '  DEVICE 1 ', rows: 11 },
    // Device 45 is on the third page, so the first shows none.
    { text: 'device 45', rows: 0 },
    // The raw ID matches; the text shown, with its spaces, does not.
    { text: '222222222', rows: 2 },
    { text: '222 222', rows: 0 },
  ])('searching "$text" on the first page shows $rows rows', async ({ text, rows }) => {
    serve(pagedDevices);
    await drawPage('/devices');

    search(text);

    expect(shownNames()).toHaveLength(rows);
  });

  it.each(['n', 'null', 'undefined', 'u'])(
    'finds nothing in an empty cell when searching "%s", yet lists a blank row unsearched',
    async (text) => {
      // Neither name holds an "n" or a "u"; only the blank cells could have matched.
      const rows = [
        { id: 'read', name: 'Welcome', readAtUtc: '2026-12-01T09:00:00Z' },
        { id: 'unread', name: 'Tip', readAtUtc: null },
        { id: 'blank', name: '', readAtUtc: undefined },
      ];
      vi.spyOn(apiClient, 'get').mockResolvedValue(rows);
      await act(async () => {
        render(<ResourceListPage title="Notes" path="/notes" columns={['name', 'readAtUtc']} />);
        await Promise.resolve();
      });
      expect(screen.getAllByRole('row')).toHaveLength(4);

      search(text);

      expect(screen.queryByRole('table')).toBeNull();
    },
  );

  it('joins the page to a path without a query with "?"', async () => {
    const get = serve(() => devices.slice(0, 2));
    await drawPage('/devices');
    expect(get).toHaveBeenCalledWith('/devices?page=1');
  });

  it('reloads after a row action succeeds and shows the failure of one that does not', async () => {
    const get = serve(() => devices.slice(0, 1));
    const remove = vi
      .fn(() => Promise.resolve())
      .mockRejectedValueOnce(new Error('Device is in a session.'));
    await drawPage('/devices', (row, run) => (
      <button type="button" onClick={() => void run(remove)}>{`Remove ${row.name}`}</button>
    ));

    await click('Remove Device 1');
    expect(screen.getByRole('alert').textContent).toBe('Device is in a session.');
    expect(get).toHaveBeenCalledTimes(1);

    await click('Remove Device 1');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(get).toHaveBeenCalledTimes(2);
  });

  it('keeps the rows with the error above them when a refresh fails', async () => {
    const get = serve(() => devices.slice(0, 2));
    await drawPage('/devices');
    get.mockRejectedValueOnce(new Error('Service unavailable.'));

    await click('Refresh');

    expect(screen.getByRole('alert').textContent).toBe('Service unavailable.');
    expect(shownNames()).toEqual(['Device 1', 'Device 2']);
  });
});

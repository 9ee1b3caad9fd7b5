import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../../services/application';
import type { Device, Notification, PageRecord } from '../../services/records';
import { localDateTime } from '../blocks/tableRules';
import { DevicesPage } from './DevicesPage';
import { NotificationsPage } from './NotificationsPage';
import { RecentSessionsPage } from './RecentSessionsPage';
import { settle } from '../settle';

const laptop: Device = {
  id: 'd1',
  publicId: '123456789',
  name: 'ASHA-LAPTOP',
  platform: 'windows',
  lastSeenAtUtc: '2026-12-30T09:00:00Z',
};
const desktop: Device = { ...laptop, id: 'd2', publicId: '987654321', name: 'STUDY-PC' };

/** One page holding every record, as the service answers a short list. */
const onePage = <T,>(items: T[]): PageRecord<T> => ({
  items,
  totalCount: items.length,
  pageSize: 20,
});

async function draw(page: ReactElement) {
  render(page);
  await settle();
}

/** The row whose first cell reads `text`. */
function row(text: string): HTMLElement {
  const found = screen
    .getAllByRole('row')
    .find((line) => within(line).queryAllByRole('cell')[0]?.textContent === text);
  if (found === undefined) throw new Error(`no row begins with ${text}`);
  return found;
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  document.querySelector('.confirm-layer')?.remove();
});

describe('the list pages', () => {
  it.each([
    {
      page: <DevicesPage device={laptop} />,
      title: 'My devices',
      headings: ['Name', 'Corvane ID', 'Platform', 'Last seen', ''],
    },
    {
      page: <RecentSessionsPage />,
      title: 'Recent connections',
      headings: ['Created', 'Status', 'Granted', 'Started', 'Ended', 'End reason'],
    },
    {
      page: <NotificationsPage />,
      title: 'Notifications',
      headings: ['Title', 'Body', 'Created', 'Read', ''],
    },
  ])('"$title" heads its columns $headings', async ({ page, title, headings }) => {
    vi.spyOn(apiClient, 'get').mockResolvedValue(onePage([{ ...laptop, title: 'Welcome' }]));
    await draw(page);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe(title);
    expect(screen.getAllByRole('columnheader').map((cell) => cell.textContent)).toEqual(headings);
  });
});

describe('DevicesPage', () => {
  it("offers removal of every device but this computer's own", async () => {
    vi.spyOn(apiClient, 'get').mockResolvedValue(onePage([laptop, desktop]));
    await draw(<DevicesPage device={laptop} />);
    expect(within(row('ASHA-LAPTOP')).queryByRole('button')).toBeNull();
    expect(within(row('STUDY-PC')).getByRole('button').textContent).toBe('Remove');
  });

  it.each([
    { answer: 'Cancel', removed: false },
    { answer: 'Remove', removed: true },
  ])('removes a device only once asked: "$answer"', async ({ answer, removed }) => {
    const get = vi
      .spyOn(apiClient, 'get')
      .mockResolvedValueOnce(onePage([laptop, desktop]))
      .mockResolvedValueOnce(onePage([laptop]));
    const del = vi.spyOn(apiClient, 'del').mockResolvedValue(undefined);
    await draw(<DevicesPage device={laptop} />);

    fireEvent.click(within(row('STUDY-PC')).getByRole('button', { name: 'Remove' }));
    const prompt = await screen.findByRole('alertdialog', { name: 'Remove this device?' });
    expect(within(prompt).getByText('Its running sessions end immediately.')).toBeDefined();
    fireEvent.click(within(prompt).getByRole('button', { name: answer }));
    await settle();

    expect(del.mock.calls).toEqual(removed ? [['/devices/d2']] : []);
    expect(get).toHaveBeenCalledTimes(removed ? 2 : 1);
    expect(screen.queryByText('STUDY-PC') === null).toBe(removed);
  });
});

describe('NotificationsPage', () => {
  const readAt = '2027-01-02T18:30:00Z';
  const unread: Notification = {
    id: 'n1',
    title: 'Device removed',
    body: 'STUDY-PC was removed from your account.',
    createdAtUtc: '2027-01-02T18:00:00Z',
    readAtUtc: null,
  };
  const read: Notification = { ...unread, id: 'n2', title: 'Welcome', readAtUtc: readAt };

  it('offers "Mark read" only on an unread notification, which then shows when it was read', async () => {
    vi.spyOn(apiClient, 'get')
      .mockResolvedValueOnce(onePage([unread, read]))
      .mockResolvedValueOnce(onePage([{ ...unread, readAtUtc: readAt }, read]));
    const post = vi.spyOn(apiClient, 'post').mockResolvedValue(undefined);
    await draw(<NotificationsPage />);
    expect(within(row('Welcome')).queryByRole('button')).toBeNull();
    const cells = () => within(row('Device removed')).getAllByRole('cell');
    expect(cells()[3]?.textContent).toBe('-');

    fireEvent.click(within(row('Device removed')).getByRole('button', { name: 'Mark read' }));
    await settle();

    expect(post.mock.calls.map(([path]) => path)).toEqual(['/notifications/n1/read']);
    expect(within(row('Device removed')).queryByRole('button')).toBeNull();
    expect(cells()[3]?.textContent).toBe(localDateTime(readAt));
  });
});

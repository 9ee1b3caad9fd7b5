import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../services/apiClient';
import { apiClient, appStore } from '../../services/application';
import { defaultQuality, qualityPresets } from '../../services/qualityPresets';
import type { Block, User } from '../../services/records';
import { SettingsPage } from './SettingsPage';
import { settle } from '../settle';

const account: User = {
  id: 'u1',
  email: 'asha@example.test',
  displayName: 'Asha Rao',
  isGuest: false,
  mfaEnabled: false,
};

// Midday in UTC is the same day in every time zone a test machine may use.
const ben: Block = { id: 'b1', label: 'Ben Okafor', createdAtUtc: '2026-03-04T12:00:00Z' };
const kiosk: Block = { id: 'b2', label: 'Library kiosk', createdAtUtc: '2026-11-29T12:00:00Z' };

const nobodyText =
  'Nobody is blocked. Use “Block” on a connection request to stop someone from asking again.';

/** The service with `lists` as the blocks of each read in turn; the account for any other read. */
function serve(...lists: (Block[] | Error)[]) {
  const reads = [...lists];
  return vi.spyOn(apiClient, 'get').mockImplementation((path) => {
    if (path !== '/blocks') return Promise.resolve(account);
    const next = reads.length > 1 ? reads.shift() : reads[0];
    return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
  });
}

async function drawPage() {
  render(<SettingsPage />);
  await settle();
}

const blockedCard = () => screen.getByRole('region', { name: 'Blocked people' });
const blockLines = () =>
  within(blockedCard())
    .queryAllByRole('listitem')
    .map((line) => line.textContent);
const qualityChoice = () =>
  screen.getByRole<HTMLSelectElement>('combobox', { name: 'Quality when sharing my screen' });

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  appStore.update({ guest: false, quality: defaultQuality });
});

describe('SettingsPage', () => {
  it.each<[string, boolean, string[]]>([
    ['an account its security cards', false, ['Two-step verification', 'Change password']],
    ['a guest no security cards', true, []],
  ])('shows %s', async (_case, guest, securityCards) => {
    serve([]);
    appStore.update({ guest });
    await drawPage();

    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Settings');
    expect(screen.getAllByRole('heading', { level: 2 }).map((card) => card.textContent)).toEqual([
      'Quality when sharing my screen',
      'Blocked people',
      ...securityCards,
      'Privacy',
    ]);
  });
});

describe('the quality when sharing', () => {
  it('lists every preset in order, shows the one in force and makes the chosen one the next', async () => {
    serve([]);
    appStore.update({ quality: qualityPresets[1] });
    await drawPage();
    const choice = qualityChoice();
    expect([...choice.options].map((option) => option.text)).toEqual([
      'Very low (128 Kbps)',
      'Low (512 Kbps)',
      'Normal (2 Mbps)',
    ]);
    expect(choice.value).toBe('Low (512 Kbps)');

    fireEvent.change(choice, { target: { value: 'Very low (128 Kbps)' } });

    expect(appStore.snapshot().quality).toBe(qualityPresets[0]);
    expect(qualityChoice().value).toBe('Very low (128 Kbps)');
  });
});

describe('the blocked people', () => {
  it('shows each with the day it was blocked, and unblocking reads the list again', async () => {
    const get = serve([ben, kiosk], [kiosk]);
    const del = vi.spyOn(apiClient, 'del').mockResolvedValue(undefined);
    await drawPage();
    expect(blockLines()).toEqual([
      'Ben Okafor since 04/03/2026Unblock',
      'Library kiosk since 29/11/2026Unblock',
    ]);
    expect(within(blockedCard()).getByText('Ben Okafor').tagName).toBe('STRONG');

    fireEvent.click(screen.getByRole('button', { name: 'Unblock Ben Okafor' }));
    await settle();

    expect(del.mock.calls).toEqual([['/blocks/b1']]);
    expect(get.mock.calls.filter(([path]) => path === '/blocks')).toHaveLength(2);
    expect(blockLines()).toEqual(['Library kiosk since 29/11/2026Unblock']);
    expect(screen.queryByText(nobodyText)).toBeNull();
  });

  it('says how to block somebody when nobody is, and nothing before the list is read', async () => {
    let answer: (blocks: Block[]) => void = () => undefined;
    vi.spyOn(apiClient, 'get').mockImplementation((path) =>
      path === '/blocks'
        ? new Promise((resolve) => {
            answer = resolve;
          })
        : Promise.resolve(account),
    );
    await drawPage();
    expect(screen.queryByText(nobodyText)).toBeNull();

    answer([]);
    await settle();

    expect(screen.getByText(nobodyText)).toBeDefined();
    expect(blockLines()).toEqual([]);
  });

  it.each<[string, () => void, string, string[]]>([
    [
      'a failed read shows its text',
      () => serve(new ApiError({ status: 503, title: 'The service is busy.' })),
      'The service is busy.',
      [],
    ],
    [
      'a failed unblock shows its text over the unchanged list',
      () => {
        serve([ben]);
        vi.spyOn(apiClient, 'del').mockRejectedValue(
          new ApiError({ status: 404, title: 'There is no such block.' }),
        );
      },
      'There is no such block.',
      ['Ben Okafor since 04/03/2026Unblock'],
    ],
  ])('%s', async (_case, arrange, message, lines) => {
    arrange();
    await drawPage();
    const unblock = screen.queryByRole('button', { name: 'Unblock Ben Okafor' });
    if (unblock !== null) fireEvent.click(unblock);
    await settle();

    expect(within(blockedCard()).getByRole('alert').textContent).toBe(message);
    expect(blockLines()).toEqual(lines);
  });
});

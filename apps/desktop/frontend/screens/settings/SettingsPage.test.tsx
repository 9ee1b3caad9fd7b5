import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { apiClient, appStore } from '../../services/application';
import type { User } from '../../services/records';
import { SettingsPage } from './SettingsPage';
import { settle } from '../settle';

const account: User = {
  id: 'u1',
  email: 'asha@example.test',
  displayName: 'Asha Rao',
  isGuest: false,
  mfaEnabled: false,
};

describe('SettingsPage', () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    appStore.update({ guest: false });
  });

  it.each<[string, boolean, string[]]>([
    ['an account its security cards', false, ['Two-step verification', 'Change password']],
    ['a guest no security cards', true, []],
  ])('shows %s', async (_case, guest, securityCards) => {
    vi.spyOn(apiClient, 'get').mockImplementation((path) =>
      Promise.resolve(path === '/blocks' ? [] : account),
    );
    appStore.update({ guest });
    render(<SettingsPage />);
    await settle();

    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Settings');
    expect(screen.getAllByRole('heading', { level: 2 }).map((card) => card.textContent)).toEqual([
      'Quality when sharing my screen',
      'Blocked people',
      ...securityCards,
      'Privacy',
    ]);
  });
});

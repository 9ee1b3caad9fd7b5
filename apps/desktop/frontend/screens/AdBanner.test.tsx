import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { apiClient, appStore } from '../services/application';
import type { BannerAdvertisement } from '../services/records';
import { AdBanner } from './AdBanner';
import { CornerWidget } from './CornerWidget';
import { settle } from './settle';

const teams: BannerAdvertisement = {
  title: 'Corvane for teams',
  body: 'Help every colleague from one place.',
  linkUrl: 'https://teams.example.com/offer',
};

const banner = () => screen.queryByRole('complementary', { name: 'Advertisement' });

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  appStore.update({ hosting: false, viewing: false });
});

describe('AdBanner', () => {
  it('shows the banner, kept out of screenshots, with a link that sends no referrer', async () => {
    const get = vi.spyOn(apiClient, 'get').mockResolvedValue(teams);
    render(<AdBanner />);
    await settle();

    expect(get.mock.calls).toEqual([['/advertisements/banner']]);
    expect(banner()?.hasAttribute('data-no-capture')).toBe(true);
    expect(banner()?.textContent).toBe(
      'Ad✕Corvane for teamsHelp every colleague from one place.Learn more →',
    );
    const link = screen.getByRole('link', { name: 'Learn more →' });
    expect(link.getAttribute('href')).toBe(teams.linkUrl);
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')?.split(' ').sort()).toEqual([
      'noopener',
      'noreferrer',
      'sponsored',
    ]);
    expect(link.getAttribute('referrerpolicy')).toBe('no-referrer');
  });

  it.each([null, 'http://teams.example.com/offer', 'javascript:alert(1)', ' https://x.example'])(
    'shows a banner whose link is %s without "Learn more →"',
    async (linkUrl) => {
      vi.spyOn(apiClient, 'get').mockResolvedValue({ ...teams, linkUrl });
      render(<AdBanner />);
      await settle();
      expect(banner()).not.toBeNull();
      expect(screen.queryByRole('link')).toBeNull();
    },
  );

  it.each([
    ['nothing', () => Promise.resolve(undefined)],
    ['a failure', () => Promise.reject(new Error('Service unavailable.'))],
  ])('stays hidden on %s, and asks no more while it lives', async (_, answer) => {
    const get = vi.spyOn(apiClient, 'get').mockImplementation(answer);
    render(<AdBanner />);
    await settle();
    await settle();
    expect(banner()).toBeNull();
    expect(get).toHaveBeenCalledTimes(1);
  });

  it('stays closed while it lives, and a session in between brings a banner read afresh', async () => {
    const get = vi.spyOn(apiClient, 'get').mockResolvedValue(teams);
    render(<CornerWidget guest={true} />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Close advertisement' }));
    expect(banner()).toBeNull();

    act(() => {
      appStore.update({ hosting: true });
    });
    act(() => {
      appStore.update({ hosting: false });
    });
    await settle();

    expect(banner()).not.toBeNull();
    expect(get).toHaveBeenCalledTimes(2);
  });

  it.each([
    { who: 'a signed-in user', guest: false, busy: {} },
    { who: 'a guest hosting', guest: true, busy: { hosting: true } },
    { who: 'a guest viewing', guest: true, busy: { viewing: true } },
  ])('is never shown to $who', async ({ guest, busy }) => {
    // A banner is there to be shown; a signed-in user's support button finds no conversation.
    const get = vi
      .spyOn(apiClient, 'get')
      .mockImplementation((path) =>
        Promise.resolve(path === '/advertisements/banner' ? teams : []),
      );
    appStore.update(busy);
    render(<CornerWidget guest={guest} />);
    await settle();
    expect(banner()).toBeNull();
    expect(get).not.toHaveBeenCalledWith('/advertisements/banner');
  });
});

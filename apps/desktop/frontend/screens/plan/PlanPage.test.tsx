import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../services/apiClient';
import { apiClient, appStore } from '../../services/application';
import { portalAddress } from '../../services/buildConstants';
import type { Usage } from '../../services/records';
import { PlanPage } from './PlanPage';
import { settle } from '../settle';

const guestPlan: Usage = {
  plan: { name: 'Guest', waitSeconds: 30, waitAfterMinutes: 10 },
  used: { sessionsToday: 2, minutesToday: 7 },
};
const freePlan: Usage = {
  plan: { name: 'Free', waitSeconds: 0, waitAfterMinutes: 0 },
  used: { sessionsToday: 0, minutesToday: 0 },
};

const portalLine = `Upgrade or manage billing in the customer portal: ${portalAddress}`;

async function drawPage(answer: Usage | Error, guest: boolean) {
  vi.spyOn(apiClient, 'get').mockImplementation(() =>
    answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer),
  );
  appStore.update({ guest, loginOpen: false });
  render(<PlanPage />);
  await settle();
}

/** The card's lines of text, button labels included. */
const cardLines = () =>
  [...screen.getByRole('region', { name: 'Subscription and usage' }).children]
    .slice(1)
    .map((line) => line.textContent);

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  appStore.update({ guest: false, loginOpen: false });
});

describe('PlanPage', () => {
  it.each<[string, Usage, boolean, string[]]>([
    [
      'a guest their wait and the way to an account',
      guestPlan,
      true,
      [
        'Plan: Guest. Sessions today: 2, minutes today: 7.',
        'After 10 minutes a day, each new connection starts after 30 seconds.',
        'Create a free account',
      ],
    ],
    [
      'an account without a wait no waiting line, and the portal',
      freePlan,
      false,
      ['Plan: Free. Sessions today: 0, minutes today: 0.', portalLine],
    ],
  ])('shows %s', async (_case, answer, guest, lines) => {
    await drawPage(answer, guest);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Plan and usage');
    expect(cardLines()).toEqual(lines);
    expect(screen.getByText(answer.plan.name).tagName).toBe('STRONG');
  });

  it('opens the sign-in overlay from "Create a free account"', async () => {
    await drawPage(guestPlan, true);
    fireEvent.click(screen.getByRole('button', { name: 'Create a free account' }));
    expect(appStore.snapshot().loginOpen).toBe(true);
  });

  it('shows a failed read in its message line, and still the way on', async () => {
    await drawPage(new ApiError({ status: 503, title: 'The service is busy.' }), false);
    expect(screen.getByRole('alert').textContent).toBe('The service is busy.');
    expect(cardLines()).toEqual(['The service is busy.', portalLine]);
  });
});

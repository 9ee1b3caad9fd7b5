import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { NavBar } from './NavBar';
import { navigationEntries, planLine, type PageName } from './navigation';

afterEach(cleanup);

function drawNavBar(guest: boolean, active: PageName = 'Home', planName = '') {
  const props = {
    go: vi.fn(),
    askLogin: vi.fn(),
    signOut: vi.fn(() => Promise.resolve()),
  };
  render(<NavBar active={active} displayName="Ada" planName={planName} guest={guest} {...props} />);
  return props;
}

describe('planLine', () => {
  it.each([
    [true, 'Pro', 'Not signed in'],
    [false, '', 'Plan'],
    [false, 'Pro', 'Pro'],
  ])('guest %s with plan "%s" reads "%s"', (guest, planName, expected) => {
    expect(planLine(guest, planName)).toBe(expected);
  });
});

describe('NavBar', () => {
  it('offers every page but the plan, in order, and marks the active one', () => {
    drawNavBar(false, 'Devices');
    const entries = within(screen.getByRole('list')).getAllByRole('button');
    expect(entries.map((entry) => entry.textContent)).toEqual(
      navigationEntries.map(({ page }) => page),
    );
    expect(screen.getByRole('button', { current: 'page' }).textContent).toBe('Devices');
  });

  it('goes to the page of the entry pressed, and to the plan from the account box', () => {
    const { go } = drawNavBar(false);
    fireEvent.click(screen.getByRole('button', { name: 'Address Book' }));
    fireEvent.click(screen.getByRole('button', { name: 'Plan and usage' }));
    expect(go.mock.calls).toEqual([['Address Book'], ['Plan']]);
  });

  it('lets a guest sign in, and only an account sign out', () => {
    const guest = drawNavBar(true, 'Home', 'Free');
    expect(screen.getByRole('button', { name: 'Plan and usage' }).textContent).toBe(
      'AdaNot signed in',
    );
    expect(screen.queryByRole('button', { name: 'Sign out' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Log in / Create account' }));
    expect(guest.askLogin).toHaveBeenCalledOnce();
    cleanup();

    const account = drawNavBar(false, 'Home', 'Free');
    expect(screen.getByRole('button', { name: 'Plan and usage' }).textContent).toBe('AdaFree');
    expect(screen.queryByRole('button', { name: 'Log in / Create account' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(account.signOut).toHaveBeenCalledOnce();
  });
});

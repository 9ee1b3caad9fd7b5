import { setTimeout as sleep } from 'node:timers/promises';
import type { Page, Request } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { createApiClient } from '../../apps/desktop/frontend/services/apiClient';
import type { TokenPair } from '../../apps/desktop/frontend/services/records';
import { contacts, sessions } from '../../apps/desktop/frontend/services/resources';
import { guestStorageKey } from '../../apps/desktop/frontend/services/tokenStore';
import { mailsTo, verifiedAccount } from './fixtures/accounts';
import { narrowWindow, saveScreenshot, saveWideAndNarrow, windowSize } from './fixtures/artefacts';
import { authenticatorCode, currentStep } from './fixtures/authenticator';
import {
  askForSession,
  clientOf,
  fullControl,
  otherComputer,
  viewOnly,
} from './fixtures/sessionHistory';
import { goTo, signInThroughOverlay } from './fixtures/people';
import { startServiceAndBrowser } from './fixtures/suite';

const password = 'correct horse battery';

/** A device ID as the interface shows it. */
const groupedId = /^\d{3} \d{3} \d{3}$/;

/** A fresh window onto the interface (nothing stored), recording the requests it makes. */
async function openInterface(url: string, newPage: () => Promise<Page>) {
  const page = await newPage();
  const requests: Request[] = [];
  const errors: string[] = [];
  page.on('request', (request) => requests.push(request));
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewportSize(windowSize);
  await page.goto(url);
  const sent = (method: string, path: string) =>
    requests.filter((request) => request.method() === method && request.url().endsWith(path));
  return { page, errors, sent };
}

/** Declines the request for this computer that the shell on `page` shows. */
async function declineOnPage(page: Page): Promise<void> {
  const consent = page.getByRole('alertdialog', { name: 'Incoming connection' });
  await consent.getByRole('button', { name: 'Decline' }).click();
  await consent.waitFor({ state: 'detached' });
}

/** Builds Home afresh, as going back to it does, so that it reads the lists again. */
async function comeBackHome(page: Page): Promise<void> {
  await goTo(page, 'Devices');
  await goTo(page, 'Home');
}

/** A session that ran for the few seconds a test lets it, as its duration reads. */
const fewSeconds: unknown = expect.stringMatching(/^00:00:0[1-9]$/);

/** The lines of the recent sessions' table under its header, each as its cells' texts. */
async function sessionLines(page: Page): Promise<string[][]> {
  const rows = page
    .getByRole('region', { name: 'Recent sessions' })
    .getByRole('row')
    .filter({ has: page.getByRole('cell') });
  return Promise.all((await rows.all()).map(async (row) => row.getByRole('cell').allInnerTexts()));
}

describe('the application frame against the local service', () => {
  const world = startServiceAndBrowser({ development: true, ownInterface: true });

  const open = () => {
    const { service, browser } = world();
    // The clipboard is the page's to write, as the shell grants it, so Home's copy can work.
    const context = () =>
      browser.newContext({ permissions: ['clipboard-read', 'clipboard-write'] });
    return openInterface(service.url, async () => (await context()).newPage());
  };

  it('signs a first run in as exactly one guest and shows the guest shell', async () => {
    const { page, errors, sent } = await open();
    const navigation = page.getByRole('navigation', { name: 'Main' });

    await navigation.getByText('Not signed in').waitFor();
    await page.getByRole('region', { name: 'This device' }).getByText(groupedId).waitFor();
    expect(await navigation.getByRole('button', { name: 'Log in / Create account' }).count()).toBe(
      1,
    );
    expect(await navigation.getByRole('button', { name: 'Sign out' }).count()).toBe(0);
    expect(sent('POST', '/api/v1/auth/guest')).toHaveLength(1);
    expect(await page.locator('[aria-current="page"]').textContent()).toBe('Home');

    // Wide windows put the navigation in a 232-pixel column; narrow ones in a strip across the top.
    const product = navigation.getByText('Corvane', { exact: true });
    expect((await navigation.boundingBox())?.width).toBe(232);
    expect(await product.isVisible()).toBe(true);
    await page.setViewportSize(narrowWindow);
    expect(await navigation.boundingBox()).toMatchObject({ x: 0, y: 0, width: 700 });
    expect(await product.isVisible()).toBe(false);

    // A reload keeps the guest: no second guest is made.
    await page.reload();
    await navigation.getByText('Not signed in').waitFor();
    expect(sent('POST', '/api/v1/auth/guest')).toHaveLength(1);
    expect(errors).toEqual([]);
  });

  it('registers a guest through the overlay, verifies, signs in, and signs out to a new guest', async () => {
    const { service } = world();
    const { page, errors, sent } = await open();
    const navigation = page.getByRole('navigation', { name: 'Main' });
    await navigation.getByRole('button', { name: 'Log in / Create account' }).click();

    const overlay = page.getByRole('dialog');
    await overlay.getByRole('heading', { name: 'Login' }).waitFor();
    await overlay.getByRole('button', { name: 'Create account' }).click();
    await overlay.getByRole('heading', { name: 'Create account' }).waitFor();
    await overlay.getByLabel('Name', { exact: true }).fill('Grace Hopper');
    await overlay.getByLabel('Email', { exact: true }).fill('grace@example.com');
    await overlay.getByLabel('Password', { exact: true }).fill(password);
    await overlay.getByRole('button', { name: 'Create account' }).last().click();

    // The guest becomes the account, which cannot sign in before its address is verified.
    await overlay.getByRole('button', { name: 'Send the verification email again' }).waitFor();
    expect(sent('POST', '/api/v1/users/me/upgrade')).toHaveLength(1);
    expect(sent('POST', '/api/v1/auth/register')).toHaveLength(0);
    await saveScreenshot(page, 'sign-in-overlay');

    const [mail] = await mailsTo(service.url, 'grace@example.com');
    expect(mail).toBeDefined();
    expect((await fetch(mail?.link ?? '')).ok).toBe(true);

    await overlay.getByRole('button', { name: 'Back to sign in' }).click();
    await overlay.getByLabel('Email', { exact: true }).fill('grace@example.com');
    await overlay.getByLabel('Password', { exact: true }).fill(password);
    await overlay.getByRole('button', { name: 'Sign in' }).click();

    // The shell is built anew for the account.
    await navigation.getByText('Grace Hopper').waitFor();
    expect(await page.getByRole('dialog').count()).toBe(0);
    const signOut = navigation.getByRole('button', { name: 'Sign out' });
    await signOut.waitFor();
    expect(await navigation.getByText('Not signed in').count()).toBe(0);

    await signOut.click();
    await navigation.getByText('Not signed in').waitFor();
    const logout = sent('POST', '/api/v1/auth/logout');
    expect(logout).toHaveLength(1);
    expect(await logout[0]?.headerValue('authorization')).toBeNull();
    expect(sent('POST', '/api/v1/auth/guest')).toHaveLength(2);
    expect(errors).toEqual([]);
  });

  it('turns two-step verification on and off on the settings page with a code and the password', async () => {
    const { service } = world();
    const email = 'ada@example.com';
    await verifiedAccount(service.url, email, password);
    const { page, errors } = await open();
    await signInThroughOverlay(page, email, password);

    await goTo(page, 'Settings');
    const card = page.getByRole('region', { name: 'Two-step verification' });
    await card.getByRole('button', { name: 'Set up authenticator' }).click();
    const secret = (await card.locator('.machine-text').first().textContent()) ?? '';
    const code = card.getByLabel('code', { exact: true });
    const currentPassword = card.getByLabel('current password', { exact: true });
    expect(await currentPassword.getAttribute('type')).toBe('password');
    await saveWideAndNarrow(page, 'settings-two-step');

    await code.fill(authenticatorCode(secret, currentStep()));
    await currentPassword.fill(password);
    await card.getByRole('button', { name: 'Enable' }).click();
    await card.getByText(`Enabled for ${email}. Enter a code to turn it off.`).waitFor();

    // A wrong password turns nothing off and keeps the code, which then works with the right one.
    // The code is the next step's, since enabling took this step's.
    await code.fill(authenticatorCode(secret, currentStep() + 1));
    await currentPassword.fill('not the password');
    await card.getByRole('button', { name: 'Disable' }).click();
    await card.getByText('The current password is not correct.').waitFor();
    await currentPassword.fill(password);
    await card.getByRole('button', { name: 'Disable' }).click();
    await card.getByRole('button', { name: 'Set up authenticator' }).waitFor();

    // The owner heard of both changes by e-mail, which carries no link.
    const notices = (await mailsTo(service.url, email)).slice(1);
    expect(notices).toMatchObject([
      { subject: 'Two-step verification was turned on' },
      { subject: 'Two-step verification was turned off' },
    ]);
    expect(notices.map(({ link }) => link)).toEqual([undefined, undefined]);
    expect(errors).toEqual([]);
  });

  it("shows a guest's Home: the way to an account, this computer's ID and what the guest did", async () => {
    const { service } = world();
    const { page, errors } = await open();
    const thisDevice = page.getByRole('region', { name: 'This device' });
    const shownId = thisDevice.getByText(groupedId);
    await shownId.waitFor();
    const ownId = ((await shownId.textContent()) ?? '').replace(/\s/g, '');

    // The guest the page made viewed a computer after the advertisement break guests sit
    // through, and saved it; then that computer's owner asked for this one and was declined.
    const stored = await page.evaluate((key) => localStorage.getItem(key), guestStorageKey);
    const guest = clientOf(service.url, JSON.parse(stored ?? 'null') as TokenPair);
    const reception = await otherComputer(service.url, 'reception@example.com', 'Reception desk');
    const viewed = await askForSession(guest, reception.device.publicId, viewOnly);
    await sessions.approve(reception.api, viewed.id, 'ScreenView, FileTransfer');
    await sleep(1500);
    await sessions.end(guest, viewed.id);
    await contacts.add(guest, {
      name: 'Reception desk',
      devicePublicId: reception.device.publicId,
    });
    await askForSession(reception.api, ownId, fullControl);
    await declineOnPage(page);

    await comeBackHome(page);
    await page.getByRole('button', { name: 'Connect to Reception desk' }).waitFor();
    expect(await page.getByRole('heading', { level: 1 }).textContent()).toMatch(
      /^Good (morning|afternoon|evening)$/,
    );
    const lines = await sessionLines(page);
    expect(
      lines.map(([direction, , duration, mode, result]) => [direction, duration, mode, result]),
    ).toEqual([
      ['Incoming', '—', 'Full control', 'Connection rejected'],
      ['Outgoing', fewSeconds, 'View only', 'Disconnected'],
    ]);
    await saveWideAndNarrow(page, 'home-guest', { whole: true });

    await page.getByRole('button', { name: 'Create free account' }).click();
    await page.getByRole('dialog').getByRole('heading', { name: 'Login' }).waitFor();
    expect(errors).toEqual([]);
  });

  it("shows an account's Home by its first name, with its saved devices and its sessions both ways", async () => {
    const { service } = world();
    const email = 'lovelace@example.com';
    await verifiedAccount(service.url, email, password, 'Ada Lovelace');
    const ada = createApiClient({ baseUrl: service.url });
    await ada.login(email, password);
    const [reception, lab, office, library] = await Promise.all([
      otherComputer(service.url, 'desk@example.com', 'Reception desk'),
      otherComputer(service.url, 'lab@example.com', 'Lab workstation'),
      otherComputer(service.url, 'office@example.com', 'Office printer PC'),
      otherComputer(service.url, 'library@example.com', 'Library kiosk'),
    ]);

    // Controlled for a few seconds; declined; approved but the two computers never met.
    const controlled = await askForSession(ada, reception.device.publicId, fullControl);
    await sessions.approve(reception.api, controlled.id, fullControl);
    await sleep(2500);
    await sessions.end(reception.api, controlled.id);
    const declined = await askForSession(ada, lab.device.publicId, viewOnly);
    await sessions.reject(lab.api, declined.id);
    const unmet = await askForSession(ada, office.device.publicId, viewOnly);
    await sessions.approve(office.api, unmet.id, 'ScreenView');
    await sessions.endUnconnected(ada, unmet.id);
    for (const { device } of [reception, lab, office, library]) {
      await contacts.add(ada, { name: device.name, devicePublicId: device.publicId });
    }

    const { page, errors } = await open();
    await signInThroughOverlay(page, email, password);
    const shownId = page.getByRole('region', { name: 'This device' }).getByText(groupedId);
    await shownId.waitFor();
    const ownId = ((await shownId.textContent()) ?? '').replace(/\s/g, '');
    await askForSession(library.api, ownId, viewOnly);
    await declineOnPage(page);
    await comeBackHome(page);

    const recent = page.getByRole('region', { name: 'Recent devices' });
    await recent.getByRole('button').first().waitFor();
    expect(await page.getByRole('heading', { level: 1 }).textContent()).toMatch(
      /^Good (morning|afternoon|evening), Ada$/,
    );
    expect(await page.getByRole('button', { name: 'Create free account' }).count()).toBe(0);
    expect(
      await recent.getByRole('button').evaluateAll((tiles) => tiles.map((tile) => tile.ariaLabel)),
    ).toEqual(['Connect to Office printer PC', 'Connect to Reception desk']);
    const book = page.getByRole('region', { name: 'Address book' });
    expect(await book.getByRole('listitem').count()).toBe(3);
    const lines = await sessionLines(page);
    expect(
      lines.map(([direction, , duration, mode, result]) => [direction, duration, mode, result]),
    ).toEqual([
      ['Incoming', '—', 'View only', 'Connection rejected'],
      ['Outgoing', '—', 'View only', 'Connection failed'],
      ['Outgoing', '—', 'View only', 'Connection rejected'],
      ['Outgoing', fewSeconds, 'Full control', 'Disconnected'],
    ]);
    await saveWideAndNarrow(page, 'home-account', { whole: true });

    // The ID goes to the clipboard as its digits alone.
    const thisDevice = page.getByRole('region', { name: 'This device' });
    await thisDevice.getByRole('button', { name: 'Copy' }).click();
    await thisDevice.getByRole('button', { name: 'Copied' }).waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(ownId);

    // A saved device leads to the remote access page, which asks for it at once by its name.
    const card = book.getByRole('listitem').first();
    const name = (await card.locator('.home-tile__name').textContent()) ?? '';
    await card.getByRole('button', { name: 'Connect' }).click();
    expect(await page.locator('[aria-current="page"]').textContent()).toBe('Remote Access');
    const waiting = page.getByRole('dialog', { name: `Connecting to ${name}` });
    await waiting.getByText('Waiting for approval').waitFor();
    await waiting.getByRole('button', { name: 'Cancel request' }).click();
    await page.getByText('Session ended: You ended the session.').waitFor();
    expect(errors).toEqual([]);
  });
});

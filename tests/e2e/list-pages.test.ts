import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { createApiClient, type ApiClient } from '../../apps/desktop/frontend/services/apiClient';
import { contacts } from '../../apps/desktop/frontend/services/resources';
import { verifiedAccount } from './fixtures/accounts';
import { saveScreenshot, saveWideAndNarrow } from './fixtures/artefacts';
import {
  acceptAndWatch,
  connect,
  consent,
  goTo,
  linkEnd,
  person,
  shownId,
  signInThroughOverlay,
  soon,
} from './fixtures/people';
import { askForSession, otherComputer, viewOnly } from './fixtures/sessionHistory';
import { fakeCaptureSwitches, peerConnectionSwitches } from './fixtures/sessionLab';
import { startServiceAndBrowser } from './fixtures/suite';

const email = 'ada@example.com';
const password = 'correct horse battery';

/** The notice the service leaves when one of the account's computers is removed. */
const deskRemovedTitle = 'Computer removed';

/** The line of the table on `page` that holds `text`. */
const line = (page: Page, text: string) => page.getByRole('row').filter({ hasText: text });

describe("the account's lists, and the guest's banner, against the local service", () => {
  // Only the advertisement the banner test adds is shown, not the house one.
  const world = startServiceAndBrowser(
    { development: true, ownInterface: true, arguments: ['--no-house-advertisement'] },
    [...peerConnectionSwitches, ...fakeCaptureSwitches],
  );
  const errors: string[] = [];
  /** Ada at her laptop, signed in through the interface; and her account's own client. */
  let ada: Page;
  let adaApi: ApiClient;
  /** The ID of Ada's laptop, as Home shows it. */
  let adaId: string;

  beforeAll(async () => {
    const { service, browser } = world();
    await verifiedAccount(service.url, email, password, 'Ada Lovelace');
    adaApi = createApiClient({ baseUrl: service.url });
    await adaApi.login(email, password);
    ada = await person(browser, service.url, 'ada', errors);
    await signInThroughOverlay(ada, email, password);
    adaId = await shownId(ada);
  });

  it('keeps a device in the address book: adds, finds, connects to and removes it', async () => {
    const { service, browser } = world();
    const reception = await person(browser, service.url, 'reception', errors);
    const receptionId = await shownId(reception);
    for (const [name, owner] of [
      ['Lab workstation', 'lab@example.com'],
      ['Library kiosk', 'library@example.com'],
    ] as const) {
      const other = await otherComputer(service.url, owner, name);
      await contacts.add(adaApi, { name, devicePublicId: other.device.publicId });
    }

    await goTo(ada, 'Address Book');
    const count = (text: string) => ada.getByText(text, { exact: true });
    await count('2 devices').waitFor();
    await ada.getByRole('button', { name: 'Add device' }).click();
    const add = ada.getByRole('dialog', { name: 'Add device' });
    await add.getByLabel('Device name').fill('Reception desk');
    // Ten digits are refused before anything is sent; the nine, typed in groups, are taken.
    await add.getByLabel('Corvane ID').fill(`${receptionId}0`);
    await add.getByRole('button', { name: 'Save' }).click();
    expect(
      await add
        .getByLabel('Corvane ID')
        .evaluate((field: HTMLInputElement) => field.validity.valid),
    ).toBe(false);
    await add.getByLabel('Corvane ID').fill(` ${receptionId} `);
    await saveScreenshot(ada, 'address-book-add');
    await add.getByRole('button', { name: 'Save' }).click();
    await add.waitFor({ state: 'detached' });
    await count('3 devices').waitFor();
    await saveWideAndNarrow(ada, 'address-book');

    const search = ada.getByRole('searchbox', { name: 'Search address book' });
    await search.fill(receptionId.slice(0, 7));
    expect(
      await ada
        .getByRole('row')
        .filter({ has: ada.getByRole('cell') })
        .allInnerTexts(),
    ).toEqual([expect.stringContaining('Reception desk')]);
    await search.fill('printer');
    await ada.getByText('Nothing matches your search.').waitFor();
    expect(await count('3 devices').count()).toBe(1);
    await search.fill('');

    // One click asks for the saved device by its name, and its owner is asked.
    await line(ada, 'Reception desk').getByRole('button', { name: 'Connect' }).click();
    await ada.getByRole('dialog', { name: 'Connecting to Reception desk' }).waitFor();
    await consent(reception).getByRole('button', { name: 'Decline' }).click();
    const failure = ada.getByRole('alertdialog', { name: 'Connection failed' });
    await failure.getByText('The owner declined the request.').waitFor(linkEnd);
    await failure.getByRole('button', { name: 'Close' }).click();

    await goTo(ada, 'Address Book');
    await ada.getByRole('button', { name: 'Remove Reception desk' }).click();
    const remove = ada.getByRole('alertdialog', { name: 'Remove device' });
    await remove.getByText('Remove Reception desk?').waitFor();
    await saveScreenshot(ada, 'address-book-remove');
    await remove.getByRole('button', { name: 'Remove' }).click();
    await count('2 devices').waitFor();
    expect(await line(ada, 'Reception desk').count()).toBe(0);
    expect((await contacts.list(adaApi)).map(({ name }) => name).sort()).toEqual([
      'Lab workstation',
      'Library kiosk',
    ]);
    await reception.context().close();
    expect(errors).toEqual([]);
  });

  it('removing one of the devices ends its running session for both sides', async () => {
    const { service, browser } = world();
    const desk = await person(browser, service.url, 'desk', errors);
    await signInThroughOverlay(desk, email, password);
    const deskId = await shownId(desk);
    const helper = await person(browser, service.url, 'helper', errors);
    await connect(helper, deskId, 'Full control');
    await consent(desk).waitFor(soon);
    await acceptAndWatch(desk, helper);

    await goTo(ada, 'Devices');
    await line(ada, deskId).waitFor();
    // This computer cannot be removed from here; the other can.
    expect(await line(ada, adaId).getByRole('button').count()).toBe(0);
    await saveWideAndNarrow(ada, 'devices');
    await line(ada, deskId).getByRole('button', { name: 'Remove' }).click();
    const prompt = ada.getByRole('alertdialog', { name: 'Remove this device?' });
    await prompt.getByText('Its running sessions end immediately.').waitFor();
    await prompt.getByRole('button', { name: 'Remove' }).click();

    await line(ada, deskId).waitFor({ state: 'detached' });
    await helper
      .getByText('Session ended: The device was removed by its owner.', { exact: true })
      .waitFor(linkEnd);
    await desk.getByText('The session ended.', { exact: true }).waitFor(linkEnd);
    expect(await desk.getByText(/^Your screen is being shared with/).count()).toBe(0);
    expect(errors).toEqual([]);
  });

  it('lists notifications, one left through the development endpoint, and marks one read', async () => {
    const { service } = world();
    const left = await fetch(`${service.url}/api/v1/dev/notifications`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({
        email,
        title: 'Welcome to Corvane',
        body: 'Your account is ready. Share your ID to get help, or connect to a saved device.',
      }),
    });
    expect(left.status).toBe(201);

    await goTo(ada, 'Notifications');
    const welcome = line(ada, 'Welcome to Corvane');
    await welcome.waitFor();
    // Removing the desk left a notice of its own.
    expect(await line(ada, deskRemovedTitle).count()).toBe(1);
    expect(await welcome.getByRole('cell').nth(3).innerText()).toBe('-');

    await welcome.getByRole('button', { name: 'Mark read' }).click();
    await welcome.getByRole('button').waitFor({ state: 'detached' });
    expect(await welcome.getByRole('cell').nth(3).innerText()).toMatch(/\d/);
    await saveWideAndNarrow(ada, 'notifications');
    expect(
      await line(ada, deskRemovedTitle).getByRole('button', { name: 'Mark read' }).count(),
    ).toBe(1);
    expect(errors).toEqual([]);
  });

  it('lists the sessions of both directions under recent connections', async () => {
    await goTo(ada, 'Recent Sessions');
    await ada.getByRole('heading', { name: 'Recent connections' }).waitFor();
    await line(ada, 'rejected by owner').waitFor();
    await line(ada, 'device removed').waitFor();
    await saveWideAndNarrow(ada, 'recent-connections');
    expect(errors).toEqual([]);
  });

  it('shows a guest the banner, which a request on screen hides and brings back afresh', async () => {
    const { service, browser } = world();
    await service.operate(
      'advertise',
      'Corvane for teams',
      'Help every colleague from one place, with one bill.',
      '2',
      'https://teams.example.com/offer',
    );
    const visitor = await person(browser, service.url, 'visitor', errors);
    const banner = visitor.getByRole('complementary', { name: 'Advertisement' });
    await banner.getByText('Corvane for teams').waitFor();
    const link = banner.getByRole('link', { name: 'Learn more →' });
    expect(await link.getAttribute('rel')).toBe('noopener noreferrer sponsored');
    expect(await link.getAttribute('href')).toBe('https://teams.example.com/offer');
    await saveWideAndNarrow(visitor, 'ad-banner');
    // A signed-in person sees none.
    expect(await ada.getByRole('complementary', { name: 'Advertisement' }).count()).toBe(0);

    await banner.getByRole('button', { name: 'Close advertisement' }).click();
    await banner.waitFor({ state: 'detached' });
    await askForSession(adaApi, (await shownId(visitor)).replace(/\s/g, ''), viewOnly);
    await consent(visitor).waitFor(soon);
    expect(await banner.count()).toBe(0);
    await consent(visitor).getByRole('button', { name: 'Decline' }).click();
    await banner.getByText('Corvane for teams').waitFor();
    expect(errors).toEqual([]);
  });
});

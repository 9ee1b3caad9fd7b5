import type { Locator, Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { verifiedAccount } from './fixtures/accounts';
import { saveScreenshot, saveWideAndNarrow } from './fixtures/artefacts';
import { recordPeerConnections, videoSending } from './fixtures/peerConnections';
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
  toolbar,
} from './fixtures/people';
import { fakeCaptureSwitches, peerConnectionSwitches } from './fixtures/sessionLab';
import { startServiceAndBrowser } from './fixtures/suite';

const email = 'ada@example.com';
const password = 'correct horse battery';

/** The plans' day before each new connection waits, and that wait. */
const dailyMinutes = { account: 45, guest: 15 } as const;
const waitSeconds = 20;
const waitLine = (minutes: number) =>
  `After ${String(minutes)} minutes a day, each new connection starts after ${String(waitSeconds)} seconds.`;

/** The newest version published for each platform; each differs, so the one shown tells which was asked for. */
const published = { windows: '0.3.1', macos: '0.3.2', linux: '0.4.0' } as const;

const refusedText = 'The owner of this computer does not accept your requests.';
const blockedText = 'Blocked. They cannot send you requests. You can undo this under Settings.';
const nobodyText =
  'Nobody is blocked. Use “Block” on a connection request to stop someone from asking again.';
/** A guest is listed by what it is, having no name of its own. */
const benLabel = 'Guest, not signed in';

const qualityTitle = 'Quality when sharing my screen';
/** What each preset sets on the picture that goes out. */
const presets = {
  'Very low (128 Kbps)': { maxBitrate: 128_000, maxFramerate: 5, scaleResolutionDownBy: 2 },
  'Low (512 Kbps)': { maxBitrate: 512_000, maxFramerate: 10, scaleResolutionDownBy: 1.5 },
} as const;

/** A day as the settings write it, in this machine's time zone, which the browser shares. */
function shownDay(at: Date): string {
  const two = (value: number) => String(value).padStart(2, '0');
  return `${two(at.getDate())}/${two(at.getMonth() + 1)}/${String(at.getFullYear())}`;
}

const card = (page: Page, title: string) => page.getByRole('region', { name: title });
const exactly = (within: Page | Locator, text: string) => within.getByText(text, { exact: true });
const sharedSession = (page: Page) => page.getByRole('region', { name: 'Shared session' });

describe('the settings, plan and help pages, against the local service', () => {
  const world = startServiceAndBrowser(
    {
      development: true,
      ownInterface: true,
      arguments: [
        // No house advertisement comes between a guest and his requests.
        '--no-house-advertisement',
        ...['--account-daily-minutes', String(dailyMinutes.account)],
        ...['--guest-daily-minutes', String(dailyMinutes.guest)],
        ...['--wait-seconds', String(waitSeconds)],
        ...Object.entries(published).flatMap(([platform, version]) => [
          '--latest-version',
          `${platform}=${version}`,
        ]),
      ],
    },
    [...peerConnectionSwitches, ...fakeCaptureSwitches],
  );
  const errors: string[] = [];
  /** Ada at her computer, signed in to her account: the one asked. */
  let ada: Page;
  /** Ben, a guest at another computer: the one asking. */
  let ben: Page;
  /** The ID of Ada's computer, as Home shows it. */
  let adaId: string;

  const quality = () => ada.getByRole('combobox', { name: qualityTitle });
  /** Ben asks for Ada's computer again, with the ID still in the field. */
  const benAsksAgain = () => ben.getByRole('button', { name: 'Connect', exact: true }).click();
  /** Ben reads why his request failed, and closes the dialog that says it. */
  async function benIsTold(text: string): Promise<void> {
    const failure = ben.getByRole('alertdialog', { name: 'Connection failed' });
    await failure.getByText(text, { exact: true }).waitFor(linkEnd);
    await failure.getByRole('button', { name: 'Close' }).click();
    await failure.waitFor({ state: 'detached' });
  }
  /** Ben ends the session from his toolbar; both sides hear of it. */
  async function benEnds(): Promise<void> {
    await toolbar(ben).getByRole('button', { name: 'End', exact: true }).click();
    await exactly(ben, 'Session ended: You ended the session.').waitFor();
    await sharedSession(ada).waitFor({ state: 'detached', ...linkEnd });
  }

  beforeAll(async () => {
    const { service, browser } = world();
    await verifiedAccount(service.url, email, password, 'Ada Lovelace');
    // Her page's peer connections are kept, to read how the picture goes out.
    ada = await person(browser, service.url, 'ada', errors, {
      initScript: recordPeerConnections,
    });
    await signInThroughOverlay(ada, email, password);
    adaId = await shownId(ada);
    ben = await person(browser, service.url, 'ben', errors);
  });

  it('blocks a guest from the request, lists him under Settings, and lets him ask again once unblocked', async () => {
    await connect(ben, adaId, 'Full control');
    const before = shownDay(new Date());
    await consent(ada)
      .getByRole('button', { name: 'Block this person (they cannot ask again)' })
      .click();
    await exactly(ada, blockedText).waitFor();
    // The waiting request is refused as if declined; a new one is refused outright.
    await benIsTold('The owner declined the request.');
    await benAsksAgain();
    await benIsTold(refusedText);
    expect(await consent(ada).count()).toBe(0);

    await goTo(ada, 'Settings');
    const blocked = card(ada, 'Blocked people');
    const lines = blocked.getByRole('listitem');
    await lines.first().waitFor();
    // A block made across midnight may show either day.
    const days = new Set([before, shownDay(new Date())]);
    const texts = await lines.allTextContents();
    expect(texts).toHaveLength(1);
    expect([...days].map((day) => `${benLabel} since ${day}Unblock`)).toContain(texts[0]);
    expect(await lines.first().locator('strong').textContent()).toBe(benLabel);
    const unblock = blocked.getByRole('button', { name: `Unblock ${benLabel}`, exact: true });
    expect(await unblock.innerText()).toBe('Unblock');
    expect(await exactly(ada, nobodyText).count()).toBe(0);
    await saveWideAndNarrow(ada, 'settings', { whole: true });

    await unblock.click();
    await exactly(blocked, nobodyText).waitFor();
    expect(await lines.count()).toBe(0);

    await benAsksAgain();
    await consent(ada).waitFor(soon);
    // This request is declined: the next is accepted at a quality chosen beforehand.
    await consent(ada).getByRole('button', { name: 'Decline' }).click();
    await benIsTold('The owner declined the request.');
    expect(errors).toEqual([]);
  });

  it('shares at the quality chosen before accepting; a running session keeps its own', async () => {
    await goTo(ada, 'Settings');
    expect(await quality().inputValue()).toBe('Normal (2 Mbps)');
    await quality().selectOption('Very low (128 Kbps)');
    await benAsksAgain();
    await consent(ada).waitFor(soon);
    await acceptAndWatch(ada, ben);
    await expect
      .poll(() => videoSending(ada), soon)
      .toEqual({ connections: 1, encoding: presets['Very low (128 Kbps)'] });

    // Chosen while the session runs, the next preset leaves the running one alone, and stays
    // chosen across the pages.
    await quality().selectOption('Low (512 Kbps)');
    await goTo(ada, 'Home');
    await goTo(ada, 'Settings');
    expect(await quality().inputValue()).toBe('Low (512 Kbps)');
    expect(await videoSending(ada)).toEqual({
      connections: 1,
      encoding: presets['Very low (128 Kbps)'],
    });
    await benEnds();

    await benAsksAgain();
    await consent(ada).waitFor(soon);
    await acceptAndWatch(ada, ben);
    await expect
      .poll(() => videoSending(ada), soon)
      .toEqual({ connections: 2, encoding: presets['Low (512 Kbps)'] });
    await benEnds();

    // The choice is held in memory only: a new start begins at the normal preset again. A
    // browser keeps no account's tokens either, so Ada starts as a guest and signs in again.
    await ada.reload();
    await ada.getByRole('navigation', { name: 'Main' }).getByText('Not signed in').waitFor();
    await goTo(ada, 'Settings');
    expect(await quality().inputValue()).toBe('Normal (2 Mbps)');
    expect(await quality().locator('option').allTextContents()).toEqual([
      'Very low (128 Kbps)',
      'Low (512 Kbps)',
      'Normal (2 Mbps)',
    ]);
    await signInThroughOverlay(ada, email, password);
    await goTo(ada, 'Settings');
    expect(await quality().inputValue()).toBe('Normal (2 Mbps)');
    expect(errors).toEqual([]);
  });

  it('shows an account its plan and the portal, and offers a guest an account', async () => {
    const { service } = world();
    await goTo(ada, 'Plan and usage');
    await ada.getByRole('heading', { name: 'Plan and usage', level: 1 }).waitFor();
    const adaPlan = card(ada, 'Subscription and usage');
    // Only the sessions one watched count towards one's own plan.
    const adaLine = 'Plan: Free. Sessions today: 0, minutes today: 0.';
    await exactly(adaPlan, adaLine).waitFor();
    expect(await adaPlan.locator('p').allTextContents()).toEqual([
      adaLine,
      waitLine(dailyMinutes.account),
      `Upgrade or manage billing in the customer portal: ${service.url}/portal`,
    ]);
    expect(await ada.getByRole('button', { name: 'Create a free account' }).count()).toBe(0);
    await saveWideAndNarrow(ada, 'plan');

    await goTo(ben, 'Plan and usage');
    const benPlan = card(ben, 'Subscription and usage');
    // Ben watched Ada's screen twice; the requests that were refused started no session.
    const benLine = /^Plan: Guest\. Sessions today: 2, minutes today: \d+\.$/;
    await benPlan.getByText(benLine).waitFor();
    expect(await benPlan.locator('p').allTextContents()).toEqual([
      expect.stringMatching(benLine),
      waitLine(dailyMinutes.guest),
    ]);
    await saveScreenshot(ben, 'plan-guest');
    await benPlan.getByRole('button', { name: 'Create a free account' }).click();
    const overlay = ben.getByRole('dialog', { name: 'Login' });
    await overlay.waitFor();
    await overlay.getByRole('button', { name: 'Continue without signing in' }).click();
    await overlay.waitFor({ state: 'detached' });
    await ben.getByRole('navigation', { name: 'Main' }).getByText('Not signed in').waitFor();
    expect(errors).toEqual([]);
  });

  it('tells whether the service answers and what is published, and takes an abuse report', async () => {
    const { service } = world();
    // Debian's Chromium says it runs on Linux, so the version for Linux is the one shown.
    expect(await ada.evaluate(() => navigator.userAgent)).toContain('Linux');
    await goTo(ada, 'Help & Support');
    await exactly(ada, 'Server: reachable').waitFor();
    await exactly(ada, `Installed: 0.1.0. Latest published: ${published.linux}.`).waitFor();
    const [checked] = await Promise.all([
      ada.waitForResponse((answer) => new URL(answer.url()).pathname === '/api/v1/health'),
      ada.getByRole('button', { name: 'Check again' }).click(),
    ]);
    expect(checked.ok()).toBe(true);
    await exactly(ada, 'Server: reachable').waitFor();

    const report = card(ada, 'Report abuse');
    const description = report.getByRole('textbox', { name: 'Description' });
    const send = report.getByRole('button', { name: 'Report', exact: true });
    await send.click();
    expect(await description.evaluate((field: HTMLTextAreaElement) => field.validity.valid)).toBe(
      false,
    );
    expect(await exactly(report, 'Saved.').count()).toBe(0);
    expect((await service.operate('abuse-reports')).trim()).toBe('No abuse reports.');

    const said = 'Someone asked for my computer pretending to be my bank.';
    await description.fill(said);
    await send.click();
    await exactly(report, 'Saved.').waitFor();
    expect(await description.inputValue()).toBe('');
    await saveWideAndNarrow(ada, 'help', { whole: true });
    const reports = (await service.operate('abuse-reports')).trim().split('\n');
    expect(reports).toEqual([expect.stringMatching(/, from ada@example\.com$/), said]);
    expect(errors).toEqual([]);
  });

  it('raises no error on any page', () => {
    expect(errors).toEqual([]);
  });
});

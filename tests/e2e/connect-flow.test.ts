import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { saveScreenshot, saveWideAndNarrow } from './fixtures/artefacts';
import {
  acceptAndWatch,
  connect,
  consent,
  linkEnd,
  person,
  shownId,
  soon,
  toolbar,
} from './fixtures/people';
import { fakeCaptureSwitches, peerConnectionSwitches } from './fixtures/sessionLab';
import type { RunningService } from './fixtures/service';
import { startServiceAndBrowser } from './fixtures/suite';

const guestTimeOver =
  'Your 10 free minutes are over. Create a free account to continue without a time limit.';

const okLine = (page: Page, text: string) => page.getByText(text, { exact: true });

/** The owner and the helper, each a person of their own, on a service started for the suite. */
interface TwoPeople {
  readonly owner: Page;
  readonly helper: Page;
  /** The owner's computer's ID as Home shows it. */
  readonly ownerId: string;
  /** What either page threw. */
  readonly errors: string[];
}

/**
 * Starts the service with `serviceArguments` before the calling suite, runs `prepare` on it, and
 * opens the owner's and the helper's interfaces; answers the accessor the suite's tests use.
 */
function twoPeople(
  serviceArguments: readonly string[],
  prepare: (service: RunningService) => Promise<unknown> = () => Promise.resolve(),
): () => TwoPeople {
  const world = startServiceAndBrowser({ ownInterface: true, arguments: serviceArguments }, [
    ...peerConnectionSwitches,
    ...fakeCaptureSwitches,
  ]);
  let people: TwoPeople | undefined;
  beforeAll(async () => {
    const { browser, service } = world();
    await prepare(service);
    const errors: string[] = [];
    const [owner, helper] = await Promise.all([
      person(browser, service.url, 'owner', errors),
      person(browser, service.url, 'helper', errors),
    ]);
    people = { owner, helper, ownerId: await shownId(owner), errors };
  });
  return () => {
    if (people === undefined) throw new Error('the suite did not start');
    return people;
  };
}

describe('two people connecting through the interface on the local service', () => {
  const people = twoPeople([]);

  it('connects to an ID typed in groups once the owner accepts, and both hear of the end', async () => {
    const { owner, helper, ownerId } = people();
    await connect(helper, ownerId, 'Full control');
    const waiting = helper.getByRole('dialog', { name: `Connecting to ${ownerId}` });
    await waiting.getByText('Waiting for approval').waitFor();
    await consent(owner).waitFor();
    await acceptAndWatch(owner, helper);
    await saveScreenshot(helper, 'connect-viewer');
    expect(
      await helper
        .getByLabel('Remote screen')
        .evaluate((video: HTMLVideoElement) => video.videoWidth),
    ).toBeGreaterThan(0);

    await toolbar(helper).getByRole('button', { name: 'End', exact: true }).click();
    await okLine(helper, 'Session ended: You ended the session.').waitFor();
    expect(await helper.getByLabel('Remote ID').inputValue()).toBe(ownerId.replace(/\s/g, ''));
    await okLine(owner, 'The session ended.').waitFor(linkEnd);
    expect(await helper.getByRole('alertdialog').count()).toBe(0);
  });

  it('tells the helper when the owner declines, with what to try', async () => {
    const { owner, helper, ownerId, errors } = people();
    await helper.getByRole('button', { name: 'Connect', exact: true }).click();
    await consent(owner).getByRole('button', { name: 'Decline' }).click();
    const failure = helper.getByRole('alertdialog', { name: 'Connection failed' });
    await failure.getByText('The owner declined the request.').waitFor(linkEnd);
    expect(await failure.getByText(`Couldn't connect to ${ownerId}`).count()).toBe(1);
    expect(await failure.getByRole('listitem').allTextContents()).toEqual([
      'Check with the person before asking again',
      'Confirm the ID is the one they read out',
    ]);
    expect(await helper.getByText(/^Session ended/).count()).toBe(0);
    await saveWideAndNarrow(helper, 'connect-failure');
    await failure.getByRole('button', { name: 'Close' }).click();
    expect(errors).toEqual([]);
  });
});

describe("a guest past the day's free minutes, where guests also watch advertisements", () => {
  const people = twoPeople(['--guest-daily-minutes', '1', '--wait-seconds', '3'], (service) =>
    service.operate('advertise', 'Corvane for teams', 'Help every colleague from one place.', '2'),
  );

  it(
    'watches a break, and sees the guest text when the minute runs out mid-session',
    { timeout: 120_000 },
    async () => {
      const { owner, helper, ownerId } = people();
      await connect(helper, ownerId, 'View only');
      const advertisement = helper.getByRole('region', { name: 'Advertisement' });
      await advertisement.getByText('Corvane for teams').waitFor();
      await advertisement.getByText(/^Continuing in 3 s\./).waitFor();
      await saveScreenshot(helper, 'connect-advertisement');
      await consent(owner).waitFor(soon);
      await acceptAndWatch(owner, helper);
      // The service ends a guest's session when the day's minute is used up.
      await okLine(helper, `Session ended: ${guestTimeOver}`).waitFor({ timeout: 90_000 });
    },
  );

  it(
    'waits out the free period, watches the break again, and then connects',
    { timeout: 60_000 },
    async () => {
      const { owner, helper, errors } = people();
      await helper.getByRole('button', { name: 'Connect', exact: true }).click();
      const wait = helper.getByRole('region', { name: 'Free access waiting period' });
      // A second in, the ring has grown by the share of the wait that has passed.
      await wait.getByRole('timer', { name: '2 seconds left' }).waitFor();
      await helper.waitForTimeout(900);
      expect(await wait.getByRole('button', { name: 'Log in, skip the wait' }).count()).toBe(1);
      await saveWideAndNarrow(helper, 'connect-waiting');
      // After the wait the service demands the break; after the break it lets the guest through.
      await helper.getByRole('region', { name: 'Advertisement' }).waitFor(soon);
      await consent(owner).waitFor(soon);
      await acceptAndWatch(owner, helper);
      await toolbar(helper).getByRole('button', { name: 'End', exact: true }).click();
      await okLine(helper, 'Session ended: You ended the session.').waitFor();
      expect(errors).toEqual([]);
    },
  );
});

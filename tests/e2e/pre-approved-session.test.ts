import { setTimeout as sleep } from 'node:timers/promises';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import type { Session } from '../../apps/desktop/frontend/services/records';
import { verifiedAccount } from './fixtures/accounts';
import { fakeCaptureSwitches, openLab, peerConnectionSwitches } from './fixtures/sessionLab';
import { startServiceAndBrowser } from './fixtures/suite';

const permissions = 'ScreenView, Mouse';
const email = 'ada@example.com';
const password = 'correct horse battery';
// Longer than a link waits to connect, and well within the time a request waits for its owner.
const ownerThinksMs = 40_000;
// The links read the session every 5000 ms, so an end reaches each of them well within this; a
// link that opens does so in a second or two on loopback. It only bounds the wait for either.
const settleTimeout = 15_000;

/** The service's word on a session: whether it still runs and, once over, why it ended. */
type Standing = Pick<Session, 'status' | 'endReason'>;

const status = (page: Page) => page.getByRole('status', { name: 'Link' });

async function linkState(page: Page): Promise<string> {
  return (await status(page).textContent()) ?? '';
}

/**
 * The link state once it is no longer connecting, or still `connecting` when it has not moved
 * on within the bound: either way the test compares it with what it should be.
 */
async function settledState(page: Page): Promise<string> {
  await page
    .waitForFunction(
      () => document.querySelector('[aria-label="Link"]')?.textContent !== 'connecting',
      undefined,
      { timeout: settleTimeout },
    )
    .catch(() => undefined);
  return linkState(page);
}

async function standing(page: Page, sessionId: string): Promise<Standing> {
  const { status: now, endReason } = await page.evaluate((id) => window.lab.read(id), sessionId);
  return { status: now, endReason };
}

/**
 * Starts this end's side of the session without waiting for its channels, which never open
 * when the link fails; a failure to start shows up as a page error.
 */
async function startJoining(page: Page, sessionId: string, role: 'host' | 'viewer') {
  await page.evaluate(
    ([id, as]) => {
      void window.lab.join(id, as);
    },
    [sessionId, role] as const,
  );
}

describe('a session of an account enrolled on the computer', () => {
  const world = startServiceAndBrowser({ sessionLab: true, development: true }, [
    ...peerConnectionSwitches,
    ...fakeCaptureSwitches,
  ]);
  let host: Page;
  let viewer: Page;
  let hostDevice = '';
  const errors: string[] = [];

  beforeAll(async () => {
    const { browser, service } = world();
    await verifiedAccount(service.url, email, password);
    [host, viewer] = await Promise.all([
      openLab(browser, service.url),
      openLab(browser, service.url),
    ]);
    for (const page of [host, viewer]) page.on('pageerror', (error) => errors.push(error.message));
    hostDevice = await host.evaluate(() => window.lab.signIn());
    await viewer.evaluate(([who, secret]) => window.lab.signInAs(who, secret), [
      email,
      password,
    ] as const);
    await service.operate('enrol', hostDevice, email, permissions);
  });

  it(
    'connects when the owner accepts it 40 s after the viewer started',
    async () => {
      const sessionId = await viewer.evaluate(
        ([device, asked]) => window.lab.request(device, asked),
        [hostDevice, permissions] as const,
      );
      // The enrolment starts the session without the owner, so the viewer goes ahead at once.
      const requested = await viewer.evaluate((id) => window.lab.read(id), sessionId);
      expect([requested.status, requested.granted]).toEqual(['Active', permissions]);
      await startJoining(viewer, sessionId, 'viewer');

      // The owner reads the request in the consent dialog, and accepts it late.
      await sleep(ownerThinksMs);
      const whenOwnerAccepts = {
        viewer: await linkState(viewer),
        session: await standing(host, sessionId),
      };
      await startJoining(host, sessionId, 'host');
      const afterJoining = {
        host: await settledState(host),
        viewer: await settledState(viewer),
        session: await standing(host, sessionId),
      };

      const running: Standing = { status: 'Active', endReason: null };
      expect({ whenOwnerAccepts, afterJoining }).toEqual({
        whenOwnerAccepts: { viewer: 'connecting', session: running },
        afterJoining: { host: 'open', viewer: 'open', session: running },
      });
      expect(errors).toEqual([]);
    },
    ownerThinksMs + 3 * settleTimeout,
  );
});

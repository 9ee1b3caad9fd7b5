import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import type { Session } from '../../apps/desktop/frontend/services/records';
import { saveWideAndNarrow, windowSize } from './fixtures/artefacts';
import { linkEnd, soon } from './fixtures/people';
import { fakeCaptureSwitches, openLab, peerConnectionSwitches } from './fixtures/sessionLab';
import { startServiceAndBrowser } from './fixtures/suite';

const asked = 'ScreenView, Mouse, Keyboard, FileTransfer, Clipboard';

/** The consent dialog's switches: whether each shows for the request above. */
const consentBoxes = [
  { label: 'Control mouse and keyboard', shown: true },
  { label: 'Send and receive files', shown: true },
  { label: 'Share clipboard text (each time someone presses send)', shown: true },
  { label: "Hear this computer's sound", shown: false },
  { label: 'Record the session', shown: false },
] as const;

/** The panel's switches once only files were allowed besides the screen. */
const panelBoxes = [
  { label: 'Control', checked: false, enabled: true },
  { label: 'Files', checked: true, enabled: true },
  { label: 'Clipboard', checked: false, enabled: true },
  { label: 'Sound', checked: false, enabled: false },
  { label: 'Recording', checked: false, enabled: false },
] as const;

const refusedText = 'The owner of this computer does not accept your requests.';
const blockedText = 'Blocked. They cannot send you requests. You can undo this under Settings.';

/** A device ID as people read it: groups of up to three digits. */
const groupedId = /^\d{3}( \d{1,3})*$/;

describe('answering a request for this computer in the interface', () => {
  // Without the development endpoints there is no house advertisement for a guest to watch.
  const world = startServiceAndBrowser({ ownInterface: true, sessionLab: true }, [
    ...peerConnectionSwitches,
    ...fakeCaptureSwitches,
  ]);
  let host: Page;
  let viewer: Page;
  let hostId = '';
  let viewerId = '';
  let sessionId = '';
  const errors: string[] = [];

  const read = (): Promise<Session> => viewer.evaluate((id) => window.lab.read(id), sessionId);
  const granted = async () => (await read()).granted;
  const consent = () => host.getByRole('alertdialog', { name: 'Incoming connection' });
  const panel = () => host.getByRole('region', { name: 'Shared session' });
  const link = () => viewer.getByRole('status', { name: 'Link' });

  beforeAll(async () => {
    const { browser, service } = world();
    // Without a media permission Chromium gathers no candidate on loopback.
    const context = await browser.newContext({
      permissions: ['camera', 'microphone', 'clipboard-read', 'clipboard-write'],
      viewport: windowSize,
    });
    context.setDefaultTimeout(soon.timeout);
    host = await context.newPage();
    host.on('pageerror', (error) => errors.push(`host: ${error.message}`));
    await host.goto(service.url);
    viewer = await openLab(browser, service.url);
    viewer.setDefaultTimeout(soon.timeout);
    viewer.on('pageerror', (error) => errors.push(`viewer: ${error.message}`));

    // A first run signs in as a guest by itself and shows this computer's ID on Home.
    const shownId = host.getByRole('region', { name: 'This device' }).getByText(groupedId);
    await shownId.waitFor(soon);
    hostId = ((await shownId.textContent()) ?? '').replace(/\s/g, '');
    viewerId = await viewer.evaluate(() => window.lab.signIn());
  });

  it('asks the host with the asking computer and only the switches it asked for', async () => {
    sessionId = await viewer.evaluate(([device, list]) => window.lab.request(device, list), [
      hostId,
      asked,
    ] as const);

    const dialog = consent();
    await dialog.waitFor(soon);
    expect(await dialog.getAttribute('aria-modal')).toBe('true');
    expect(await dialog.getByText('Guest, not signed in', { exact: true }).count()).toBe(1);
    expect(await dialog.getByText('From Corvane ID', { exact: true }).count()).toBe(1);
    const fromId = dialog.getByText(groupedId);
    expect(await fromId.count()).toBe(1);
    expect(((await fromId.textContent()) ?? '').replace(/\s/g, '')).toBe(viewerId);

    const viewScreen = dialog.getByRole('checkbox', { name: 'View my screen', exact: true });
    expect(await viewScreen.isChecked()).toBe(true);
    expect(await viewScreen.isDisabled()).toBe(true);
    for (const { label, shown } of consentBoxes) {
      const box = dialog.getByRole('checkbox', { name: label, exact: true });
      expect({ label, count: await box.count() }).toEqual({ label, count: shown ? 1 : 0 });
      if (shown)
        expect({ label, checked: await box.isChecked() }).toEqual({ label, checked: false });
    }
    expect(await dialog.getByRole('checkbox').count()).toBe(4);
    expect(await dialog.getByRole('button', { name: 'Accept' }).count()).toBe(1);
    expect(await dialog.getByRole('button', { name: 'Decline' }).count()).toBe(1);
    await saveWideAndNarrow(host, 'consent-dialog');
  });

  it('accepts with files only, and shares the screen once the viewer joins', async () => {
    // What the panel's figures said, in order, from its first drawing on: the first reading
    // comes 2000 ms after it, which a wait for the text alone could miss.
    await host.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { statsSeen: string[] }).statsSeen = seen;
      new MutationObserver(() => {
        const text = document.querySelector('[aria-label="Shared session"]')?.textContent ?? '';
        const now = text.includes('connecting') ? 'connecting' : /\d Kbps/.test(text) ? 'rate' : '';
        if (now !== '' && seen.at(-1) !== now) seen.push(now);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });

    const dialog = consent();
    await dialog.getByRole('checkbox', { name: 'Send and receive files', exact: true }).check();
    await dialog.getByRole('button', { name: 'Accept' }).click();
    await expect.poll(granted, soon).toBe('ScreenView, FileTransfer');

    await viewer.evaluate((id) => window.lab.join(id, 'viewer'), sessionId);
    expect(await link().textContent()).toBe('open');

    const bar = panel();
    await bar.waitFor(soon);
    expect(await consent().count()).toBe(0);
    const { displayName } = await read();
    const who = `Your screen is being shared with ${displayName} (${viewerId})`;
    expect(await bar.getByText(who, { exact: true }).count()).toBe(1);
    for (const { label, checked, enabled } of panelBoxes) {
      const box = bar.getByRole('checkbox', { name: label, exact: true });
      expect({ label, checked: await box.isChecked(), enabled: await box.isEnabled() }).toEqual({
        label,
        checked,
        enabled,
      });
    }
    expect(await bar.getByRole('button', { name: 'Send file' }).count()).toBe(1);
    expect(await bar.getByRole('button', { name: 'Send clipboard' }).count()).toBe(0);

    await bar.getByText(/^[1-9]\d* Kbps(, \d+ ms)?$/).waitFor(soon);
    const seen = await host.evaluate(
      () => (window as unknown as { statsSeen: string[] }).statsSeen,
    );
    expect(seen).toEqual(['connecting', 'rate']);
    await saveWideAndNarrow(host, 'host-panel');
  });

  it('tells the service when the host allows control later', async () => {
    const bar = panel();
    await bar.getByRole('checkbox', { name: 'Control', exact: true }).check();
    await expect.poll(granted, soon).toBe('ScreenView, Mouse, Keyboard, FileTransfer');
    // A page outside the desktop shell cannot apply remote input, and says so.
    expect(
      await bar
        .getByText('Control works only in the Corvane Windows app.', { exact: true })
        .count(),
    ).toBe(1);
  });

  it('blocks the viewer: the sharing ends and a new request is refused', async () => {
    await panel().getByRole('button', { name: 'Block', exact: true }).click();
    await panel().waitFor({ state: 'detached', ...soon });
    await host.getByText(blockedText, { exact: true }).waitFor(soon);
    await link().getByText('ended: ended_by_owner', { exact: true }).waitFor(linkEnd);
    const { status, endReason } = await read();
    expect({ status, endReason }).toEqual({ status: 'Ended', endReason: 'ended_by_owner' });

    await expect(
      viewer.evaluate(([device, list]) => window.lab.request(device, list), [
        hostId,
        asked,
      ] as const),
    ).rejects.toThrow(refusedText);
    expect(await consent().count()).toBe(0);
  });

  it('raises no error on either page', () => {
    expect(errors).toEqual([]);
  });
});

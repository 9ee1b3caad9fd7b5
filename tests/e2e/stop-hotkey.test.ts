import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Session } from '../../apps/desktop/frontend/services/records';
import { launchChromium } from './fixtures/browser';
import { startDesktop, type Desktop } from './fixtures/desktop';
import { linkEnd, soon } from './fixtures/people';
import { startService, type RunningService } from './fixtures/service';
import { openLab, peerConnectionSwitches } from './fixtures/sessionLab';
import { startShell, type RunningShell } from './fixtures/shell';
import { openTypingWindow, type TypingWindow } from './fixtures/typingWindow';

/** The shell's built-in interface talks to the service at this loopback port. */
const builtInServicePort = 5080;
const stopCombination = 'Control+Alt+F4';

/** A device ID as people read it: groups of up to three digits. */
const groupedId = /^\d{3}( \d{1,3})*$/;

/** What the shell puts on its pages before their own scripts run. */
interface ShellGlobals {
  __CORVANE__: {
    invoke(cmd: string, args?: unknown): Promise<unknown>;
    Channel: new () => { onmessage: (payload: unknown) => void };
  };
}

/**
 * Registers the stop combination from the shell's page as another holder would, and lets it go
 * again when that worked. The shell refuses a combination that is already held, so the answer
 * tells whether the interface still holds it.
 */
function probeRegistration(page: Page): Promise<'registered' | 'refused'> {
  return page.evaluate(async (shortcut) => {
    const { __CORVANE__: entry } = globalThis as unknown as ShellGlobals;
    const channel = new entry.Channel();
    channel.onmessage = () => undefined;
    try {
      await entry.invoke('plugin:global-shortcut|register', {
        shortcuts: [shortcut],
        handler: channel,
      });
    } catch {
      return 'refused';
    }
    await entry.invoke('plugin:global-shortcut|unregister', { shortcuts: [shortcut] });
    return 'registered';
  }, stopCombination);
}

/** The visible X windows of the shell's browser. */
async function shellWindows(desktop: Desktop): Promise<string[]> {
  // xdotool reports finding nothing with status 1.
  const found = await desktop
    .x('xdotool', 'search', '--onlyvisible', '--class', 'Corvane')
    .catch(() => '');
  return found.split('\n').filter((line) => line !== '');
}

describe('the stop hotkey of a screen shared from the real shell on an X desktop', () => {
  let desktop: Desktop | undefined;
  let service: RunningService | undefined;
  let browser: Browser | undefined;
  let shell: RunningShell | undefined;
  let target: TypingWindow | undefined;
  let folder = '';
  const errors: string[] = [];

  beforeAll(async () => {
    // Room beside the shell's 1100 × 760 window for the window that takes the keyboard.
    desktop = await startDesktop('1600x900');
    service = await startService({ sessionLab: true, port: builtInServicePort });
    browser = await launchChromium(peerConnectionSwitches);
    shell = await startShell(desktop, { browserSwitches: peerConnectionSwitches });
    // Without a media permission Chromium gathers no candidate on loopback. Granting replaces
    // what the shell granted its origin, so the shell's grants are named again.
    await shell.page
      .context()
      .grantPermissions(
        ['camera', 'microphone', 'local-network-access', 'clipboard-read', 'clipboard-write'],
        { origin: new URL(shell.page.url()).origin },
      );
    shell.page.on('pageerror', (error) => errors.push(`shell: ${error.message}`));
    folder = await mkdtemp(join(tmpdir(), 'corvane-stop-hotkey-'));
  });

  afterAll(async () => {
    await target?.stop();
    await shell?.stop();
    await browser?.close();
    await service?.stop();
    await desktop?.stop();
    if (folder !== '') await rm(folder, { recursive: true, force: true });
  });

  const world = () => {
    if (
      desktop === undefined ||
      service === undefined ||
      browser === undefined ||
      shell === undefined
    )
      throw new Error('the suite did not start');
    return { desktop, service, browser, shell };
  };

  it('ends the session on Control+Alt+F4 typed into another window, then lets the combination go', async () => {
    const { desktop, service, browser, shell } = world();
    const host = shell.page;
    const viewer = await openLab(browser, service.url);
    viewer.on('pageerror', (error) => errors.push(`viewer: ${error.message}`));
    const link = viewer.getByRole('status', { name: 'Link' });
    const panel = host.getByRole('region', { name: 'Shared session' });

    // A first run signs in as a guest by itself and shows this computer's ID on Home.
    const shownId = host.getByRole('region', { name: 'This device' }).getByText(groupedId);
    await shownId.waitFor(soon);
    const shown = (await shownId.textContent()) ?? '';
    const viewerId = await viewer.evaluate(() => window.lab.signIn());
    const sessionId = await viewer.evaluate(
      (device) => window.lab.request(device, 'ScreenView, Mouse, Keyboard'),
      shown.replace(/\s/g, ''),
    );
    const read = (): Promise<Session> => viewer.evaluate((id) => window.lab.read(id), sessionId);

    const dialog = host.getByRole('alertdialog', { name: 'Incoming connection' });
    await dialog.waitFor(soon);
    await dialog.getByRole('checkbox', { name: 'Control mouse and keyboard', exact: true }).check();
    // The browser under X picks the entire screen for the capture by itself.
    await dialog.getByRole('button', { name: 'Accept', exact: true }).click();
    await expect.poll(async () => (await read()).granted, soon).toBe('ScreenView, Mouse, Keyboard');
    await viewer.evaluate((id) => window.lab.join(id, 'viewer'), sessionId);
    expect(await link.textContent()).toBe('open');

    await panel.waitFor(soon);
    const { displayName } = await read();
    const who = `Your screen is being shared with ${displayName} (${viewerId})`;
    expect(await panel.getByText(who, { exact: true }).count()).toBe(1);
    // While the screen is shared the interface holds the combination, so nobody else gets it.
    expect(await probeRegistration(host)).toBe('refused');

    // Another program takes the keyboard: the press can reach the interface only system-wide.
    target = await openTypingWindow(desktop, folder, '+1180+80');
    const [typingWindow] = (
      await desktop.x('xdotool', 'search', '--onlyvisible', '--name', 'Typing target')
    )
      .split('\n')
      .filter((line) => line !== '');
    if (typingWindow === undefined) throw new Error('the typing window is not on the desktop');
    await desktop.x('xdotool', 'windowactivate', '--sync', typingWindow);
    await desktop.x('xdotool', 'windowfocus', '--sync', typingWindow);
    const active = (await desktop.x('xdotool', 'getactivewindow')).trim();
    expect(active).toBe(typingWindow);
    expect(await shellWindows(desktop)).not.toContain(active);

    await desktop.x('xdotool', 'key', 'ctrl+alt+F4');

    // The host told the service, so the session ended as the owner's doing.
    await expect
      .poll(async () => {
        const { status, endReason } = await read();
        return { status, endReason };
      }, soon)
      .toEqual({ status: 'Ended', endReason: 'ended_by_owner' });
    await link.getByText('ended: ended_by_owner', { exact: true }).waitFor(linkEnd);
    await panel.waitFor({ state: 'detached', ...soon });
    // The keyboard stayed with the other program all along.
    expect((await desktop.x('xdotool', 'getactivewindow')).trim()).toBe(typingWindow);

    // The interface let the combination go once the session ended: another holder may take it.
    // The release is asked for as the session ends, so it may still be on its way at first.
    await expect.poll(() => probeRegistration(host), soon).toBe('registered');
    expect(errors).toEqual([]);
  }, 60_000);
});

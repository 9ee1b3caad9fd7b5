import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import type { InputEvent } from '../../apps/desktop/frontend/services/inputEvent';
import { saveWideAndNarrow, windowSize } from './fixtures/artefacts';
import {
  acceptOnHost,
  fakeCaptureSwitches,
  linkEnded,
  openLab,
  peerConnectionSwitches,
  requestOnScreen,
  signInBoth,
} from './fixtures/sessionLab';
import { startServiceAndBrowser } from './fixtures/suite';

const permissions = 'ScreenView, Mouse, Keyboard, FileTransfer, Clipboard, Recording';
/** The fake capture's picture, as large as the host asks for. */
const picture = { width: 3840, height: 2160 };

/**
 * Where the point (x, y) of the picture is in the window: the picture is scaled to the window's
 * width, with bars above and below it.
 */
function pointerAt(x: number, y: number) {
  const scale = Math.min(windowSize.width / picture.width, windowSize.height / picture.height);
  const height = picture.height * scale;
  return { x: x * picture.width * scale, y: (windowSize.height - height) / 2 + y * height };
}

describe('the remote viewer screen, watching a host page that shares a generated screen', () => {
  const world = startServiceAndBrowser({ sessionLab: true }, [
    ...peerConnectionSwitches,
    ...fakeCaptureSwitches,
  ]);
  let host: Page;
  let viewer: Page;
  let hostDevice = '';
  let sessionId = '';
  const errors: string[] = [];

  beforeAll(async () => {
    const { browser, service } = world();
    [host, viewer] = await Promise.all([
      openLab(browser, service.url),
      openLab(browser, service.url),
    ]);
    await viewer.setViewportSize(windowSize);
    for (const page of [host, viewer]) page.on('pageerror', (error) => errors.push(error.message));
    hostDevice = await signInBoth(host, viewer);
  });

  const applied = () => host.evaluate(() => window.lab.appliedInput());
  const closed = () => viewer.evaluate(() => window.lab.viewerClose());
  const toolbar = () => viewer.getByRole('toolbar', { name: 'Session toolbar' });

  /** Waits until the host has applied `count` events; answers them all. */
  async function appliedCount(count: number): Promise<InputEvent[]> {
    await host.waitForFunction((least) => window.lab.appliedInput().length >= least, count, {
      timeout: 10_000,
    });
    return applied();
  }

  it('waits for the owner with the request on show, and calls it off', async () => {
    const id = await requestOnScreen(viewer, hostDevice, permissions);
    const grouped = hostDevice.replace(/\d{3}(?=\d)/g, '$& ');
    const dialog = viewer.getByRole('dialog', { name: `Connecting to ${grouped}` });
    await dialog.getByText('Waiting for approval').waitFor();
    await dialog.getByText(/^The request expires in [12]:\d\d\./).waitFor();
    await saveWideAndNarrow(viewer, 'viewer-connecting');

    await dialog.getByRole('button', { name: 'Cancel request' }).click();
    expect(await closed()).toEqual({ connected: false, reason: 'ended_by_viewer' });
    expect(await viewer.getByRole('dialog').count()).toBe(0);
    const record = await viewer.evaluate((session) => window.lab.read(session), id);
    expect(record.endReason).toBe('ended_by_viewer');
  });

  it('shows the host screen once the owner accepts, with the toolbar and full control', async () => {
    sessionId = await requestOnScreen(viewer, hostDevice, permissions, 'Front desk');
    await viewer.getByRole('dialog', { name: 'Connecting to Front desk' }).waitFor();
    await acceptOnHost(host, sessionId, permissions);

    await viewer.getByRole('dialog').waitFor({ state: 'detached', timeout: 30_000 });
    await toolbar().getByText('Full control').waitFor();
    await toolbar()
      .getByText(/^\d\d:\d\d:\d\d$/)
      .waitFor();
    const buttons = await toolbar()
      .getByRole('button')
      .evaluateAll((all) =>
        all.map((button) => button.getAttribute('aria-label') ?? button.textContent),
      );
    expect(buttons).toEqual([
      'Send clipboard',
      'Record',
      'Full screen',
      'Connection statistics',
      'End',
      'Collapse toolbar',
    ]);
    expect(await viewer.getByRole('button', { name: 'Send file' }).count()).toBe(1);
    const size = await viewer
      .getByLabel('Remote screen')
      .evaluate((video: HTMLVideoElement) => [video.videoWidth, video.videoHeight]);
    expect(size).toEqual([picture.width, picture.height]);
  });

  it('delivers moves and clicks over the picture as fractions of it, and nothing from a bar', async () => {
    const before = (await applied()).length;
    const quarter = pointerAt(0.25, 0.5);
    await viewer.mouse.move(quarter.x, quarter.y);
    const [move] = (await appliedCount(before + 1)).slice(before);
    expect(move).toMatchObject({ type: 'move' });
    if (move?.type !== 'move') throw new Error('no move arrived');
    expect(move.x).toBeCloseTo(0.25, 2);
    expect(move.y).toBeCloseTo(0.5, 2);

    // A click on the bar below the picture sends nothing, not even the move there.
    await viewer.mouse.move(120, windowSize.height - 20);
    await viewer.mouse.down();
    await viewer.mouse.up();
    // The click on the picture sends its point first, whatever moves before it were dropped.
    const spot = pointerAt(0.75, 0.2);
    await viewer.mouse.move(spot.x, spot.y);
    await viewer.mouse.down();
    await viewer.mouse.up();
    await host.waitForFunction(
      (from) =>
        window.lab
          .appliedInput()
          .slice(from)
          .some((event) => event.type === 'button' && !event.down),
      before + 1,
      { timeout: 10_000 },
    );
    const events = (await applied()).slice(before + 1);
    const press = events.findIndex((event) => event.type === 'button');
    expect(events.slice(press)).toEqual([
      { type: 'button', button: 0, down: true },
      { type: 'button', button: 0, down: false },
    ]);
    expect(press).toBeGreaterThan(0);
    for (const event of events.slice(0, press)) {
      expect(event.type).toBe('move');
      if (event.type !== 'move') continue;
      expect(event.x).toBeCloseTo(0.75, 2);
      expect(event.y).toBeCloseTo(0.2, 2);
    }
  });

  it('types while the picture has the keyboard', async () => {
    const before = (await applied()).length;
    await viewer.keyboard.press('k');
    const keys = (await appliedCount(before + 2)).slice(before);
    expect(keys).toEqual([
      { type: 'key', key: 'k', down: true },
      { type: 'key', key: 'k', down: false },
    ]);
  });

  it('fills the statistics panel 2 s after it opens', async () => {
    await toolbar().getByRole('button', { name: 'Connection statistics' }).click();
    const panel = viewer.getByRole('region', { name: 'Connection statistics' });
    await panel.getByText(/^\d+ Kbps$/).waitFor({ timeout: 10_000 });
    expect(
      await panel.getByText(`${String(picture.width)} × ${String(picture.height)}`).count(),
    ).toBe(1);
    await saveWideAndNarrow(viewer, 'viewer-connected');
  });

  it('ends the session for both sides with End', async () => {
    await toolbar().getByRole('button', { name: 'End', exact: true }).click();
    expect(await closed()).toEqual({ connected: true, reason: 'ended_by_viewer' });
    await linkEnded(host, 'ended_by_viewer');
    expect(await viewer.getByLabel('Remote screen').count()).toBe(0);
    expect(errors).toEqual([]);
  });
});

import { createHash, randomBytes } from 'node:crypto';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { saveScreenshot } from './fixtures/artefacts';
import {
  endFromViewer,
  fakeCaptureSwitches,
  joinSession,
  openLab,
  peerConnectionSwitches,
} from './fixtures/sessionLab';
import { startServiceAndBrowser } from './fixtures/suite';

const permissions = 'ScreenView, FileTransfer, Clipboard';
// 30 MiB of random bytes take a few seconds over loopback; this bounds a transfer that stalls.
const transferTimeout = { timeout: 90_000 };

const sha256 = (bytes: Buffer) => createHash('sha256').update(bytes).digest('hex');

describe('a session between two users of the local service', () => {
  const world = startServiceAndBrowser({ sessionLab: true }, [
    ...peerConnectionSwitches,
    ...fakeCaptureSwitches,
  ]);
  let folder = '';
  let host: Page;
  let viewer: Page;
  let sessionId = '';
  const errors: string[] = [];

  beforeAll(async () => {
    folder = await mkdtemp(join(tmpdir(), 'corvane-session-'));
    const { browser, service } = world();
    [host, viewer] = await Promise.all([
      openLab(browser, service.url),
      openLab(browser, service.url),
    ]);
    for (const page of [host, viewer]) page.on('pageerror', (error) => errors.push(error.message));
    sessionId = await joinSession(host, viewer, permissions);
  });

  afterAll(async () => {
    await rm(folder, { recursive: true, force: true });
  });

  const status = (page: Page) => page.getByRole('status', { name: 'Link' });

  it('joins both ends peer to peer through the hub', async () => {
    expect(await status(host).textContent()).toBe('open');
    expect(await status(viewer).textContent()).toBe('open');
  });

  it(
    'sends 30 MiB of random bytes that arrive and are saved unchanged',
    async () => {
      const bytes = randomBytes(30 * 1024 * 1024);
      const sent = join(folder, 'holiday photos.bin');
      await writeFile(sent, bytes);

      await host.getByLabel('File to send').setInputFiles(sent);
      const hostPanel = host.getByRole('region', { name: 'File transfer' });
      const viewerPanel = viewer.getByRole('region', { name: 'File transfer' });
      await hostPanel.getByText('Waiting for the other side to accept').waitFor();
      await viewerPanel.getByText('Receive this file?').waitFor();
      expect(await viewerPanel.getByText('holiday photos.bin · 30.0 MB').count()).toBe(1);
      await saveScreenshot(viewer, 'file-offer');

      const [download] = await Promise.all([
        viewer.waitForEvent('download', transferTimeout),
        viewerPanel.getByRole('button', { name: 'Accept file' }).click(),
      ]);
      expect(download.suggestedFilename()).toBe('holiday photos.bin');
      expect(sha256(await readFile(await download.path()))).toBe(sha256(bytes));
      await viewerPanel.getByText('Saved to your Downloads folder.').waitFor();
      await hostPanel.getByText('Sent.').waitFor();
      expect(await hostPanel.getByRole('heading').textContent()).toBe('Transfer complete');

      // Each side counts what its role moves: the host what it sent, the viewer what it received.
      for (const page of [host, viewer]) {
        const { kbps, rttMs } = await page.evaluate(() => window.lab.stats());
        expect(kbps).toBeGreaterThan(0);
        expect(rttMs).toBeGreaterThanOrEqual(0);
      }
    },
    transferTimeout.timeout + 30_000,
  );

  it('delivers clipboard text that the other side can copy', async () => {
    const text = 'The meeting moved to 15:30 — room 4.';
    await viewer.evaluate((clip) => navigator.clipboard.writeText(clip), text);
    await viewer.getByRole('button', { name: 'Send clipboard' }).click();
    await viewer.getByRole('region', { name: 'Clipboard' }).getByText('Clipboard sent.').waitFor();

    const panel = host.getByRole('region', { name: 'Clipboard' });
    await panel.getByText('Clipboard text received').waitFor();
    expect(await panel.getByText(text).count()).toBe(1);
    await saveScreenshot(host, 'clipboard-received');
    await panel.getByRole('button', { name: 'Copy' }).click();
    await panel.getByText('Copied.').waitFor();
  });

  it('ends the link on both sides when the session is ended at the service', async () => {
    await endFromViewer(host, viewer, sessionId);
    expect(errors).toEqual([]);
  });
});

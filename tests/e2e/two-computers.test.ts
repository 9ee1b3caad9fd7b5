import { spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtemp, readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium } from './fixtures/browser';
import { stopChild } from './fixtures/processes';
import { consent, linkEnd, shownId, soon, toolbar } from './fixtures/people';
import { timeChanges, type PictureRun } from './fixtures/liveLatency';
import { openMovingWindow } from './fixtures/patternWindow';
import { startShapedPath, type ShapedPath } from './fixtures/shapedPath';
import { startTurnServer, type RunningTurnServer } from './fixtures/turn';
import {
  askForFullControl,
  chooseFile,
  clickThroughPicture,
  clickThroughPictureUntilFollowed,
  desktopScreen,
  hubConnections,
  internetLinks,
  relayedThrough,
  remoteScreen,
  moveThroughPicture,
  shootDesktops,
  startTwoComputers,
  watchPicture,
  type Computer,
} from './fixtures/twoComputers';
import { openTypingWindow, pointerOf, type TypingWindow } from './fixtures/typingWindow';

const typedText = 'Grüße, 123!';
const fileSize = 20 * 1024 * 1024;
const clipText = 'Ticket 4711: the printer on floor 2';
const webmSignature = [0x1a, 0x45, 0xdf, 0xa3];
const flipArea = { x: 1180, y: 420, width: 240, height: 240 };
const flipMs = 500;
/** Right of the changing window: scrolling squares, which take every bit a link has. */
const busyArea = { x: 1430, y: 40, width: 160, height: 840 };

const sha256 = async (path: string) =>
  createHash('sha256')
    .update(await readFile(path))
    .digest('hex');

/** The file `name` once the browser has finished saving it in the computer's Downloads folder. */
async function savedDownload(computer: Computer, name: RegExp): Promise<string> {
  const folder = join(computer.home, 'Downloads');
  let found: string | undefined;
  await expect
    .poll(
      async () => {
        const names = await readdir(folder).catch(() => []);
        found = names.find((entry) => name.test(entry));
        return found;
      },
      { timeout: 60_000 },
    )
    .toBeDefined();
  return join(folder, found ?? '');
}

/** The shared-screen panel at the bottom of A's window. */
const panel = (page: Page) => page.getByRole('region', { name: 'Shared session' });
const panelBox = (page: Page, name: string) =>
  panel(page).getByRole('checkbox', { name, exact: true });
/** The one line that says how the last session went, on the page "Remote Access". */
const statusLine = (page: Page) => page.getByText(/^Session ended: /);

describe('two computers, each a real shell on a desktop of its own', () => {
  const world = startTwoComputers();
  let folder = '';
  let target: TypingWindow | undefined;
  let player: Browser | undefined;
  let turn: RunningTurnServer | undefined;
  let path: ShapedPath | undefined;
  let idOfA = '';
  let idOfB = '';

  beforeAll(async () => {
    folder = await mkdtemp(join(tmpdir(), 'corvane-two-computers-'));
    target = await openTypingWindow(world().a.desktop, folder, '+1180+80');
    player = await launchChromium(['--autoplay-policy=no-user-gesture-required']);
    turn = await startTurnServer();
    path = await startShapedPath(Number(/:(\d+)$/.exec(turn.url)?.[1]));
  });

  afterAll(async () => {
    await path?.stop();
    await turn?.stop();
    await player?.close();
    await target?.stop();
    if (folder !== '') await rm(folder, { recursive: true, force: true });
  });

  /** B ends the session from its toolbar; both sides let it go. */
  async function endFromB(): Promise<void> {
    const { a, b } = world();
    await toolbar(b.page).getByRole('button', { name: 'End' }).click();
    await b.page.getByText('Session ended: You ended the session.', { exact: true }).waitFor();
    await panel(a.page).waitFor({ state: 'detached', ...linkEnd });
  }

  const relay = () => {
    if (turn === undefined || path === undefined) throw new Error('the suite did not start');
    return { turn, path };
  };

  const typing = () => {
    if (target === undefined) throw new Error('the suite did not start');
    return target;
  };

  /** Gives the keyboard of A's desktop to the typing window, as a person clicking into it. */
  async function focusTypingWindow(a: Computer): Promise<void> {
    const [id] = (
      await a.desktop.x('xdotool', 'search', '--onlyvisible', '--name', 'Typing target')
    )
      .split('\n')
      .filter((line) => line !== '');
    if (id === undefined) throw new Error('the typing window is not on the desktop');
    await a.desktop.x('xdotool', 'windowactivate', '--sync', id);
    expect((await a.desktop.x('xdotool', 'getactivewindow')).trim()).toBe(id);
  }

  /** B asks for A in full control; A allows `allowed` (consent labels) and accepts. */
  async function connect(allowed: readonly string[], step?: string): Promise<void> {
    const { a, b } = world();
    await askForFullControl(b, idOfA);
    const dialog = consent(a.page);
    await dialog.waitFor();
    if (step !== undefined) await shootDesktops(world(), step);
    for (const name of allowed) await dialog.getByRole('checkbox', { name, exact: true }).check();
    await dialog.getByRole('button', { name: 'Accept', exact: true }).click();
    await toolbar(b.page)
      .getByText(/^\d\d:\d\d:\d\d$/)
      .waitFor({ timeout: 30_000 });
    await panel(a.page).waitFor();
  }

  it('B asks for A by the ID A reads out; A is brought to the front, consents, and B sees A', async () => {
    const { a, b } = world();
    idOfA = await shownId(a.page);
    idOfB = await shownId(b.page);
    // A is busy in another program when the request comes.
    await focusTypingWindow(a);
    await connect(['Control mouse and keyboard', 'Send and receive files'], '1-consent');
    // The request raised A's window and gave it the keyboard.
    const active = (await a.desktop.x('xdotool', 'getactivewindow')).trim();
    expect(await a.desktop.x('xprop', '-id', active, 'WM_CLASS')).toContain('"Corvane"');
    await toolbar(b.page).getByText('Full control', { exact: true }).waitFor();
    // The picture trails the desktop by a few frames; a person looks once it has caught up.
    await b.page.waitForTimeout(1_000);
    await shootDesktops(world(), '2-connected');
  }, 90_000);

  it('B clicks into a window of A through the picture and types; the text and pointer land on A', async () => {
    const { a, b } = world();
    const { geometry } = typing();
    const landed = await clickThroughPicture(b, { x: geometry.x + 40, y: geometry.y + 30 });
    // Within one pixel of A's screen: one pixel of B's picture spans more than one of A's.
    const offBy = async () => {
      const pointer = await pointerOf(a.desktop);
      return Math.max(Math.abs(pointer.x - landed.x), Math.abs(pointer.y - landed.y));
    };
    await expect.poll(offBy, soon).toBeLessThanOrEqual(1);
    // B's keyboard is a German one, A's a US one: "ü" and "ß" exist only on B's.
    await b.desktop.x('xdotool', 'type', '--delay', '40', typedText);
    await expect.poll(() => typing().typed(), soon).toBe(typedText);
    await b.page.waitForTimeout(1_000);
    await shootDesktops(world(), '3-typed');
  }, 60_000);

  it('B sends A a file of 20 MiB, which A accepts and saves unchanged', async () => {
    const { a, b } = world();
    const sent = join(folder, 'measurements.bin');
    await writeFile(sent, randomBytes(fileSize));
    await chooseFile(b, b.page.getByRole('button', { name: 'Send file' }), sent);
    const offer = a.page.getByRole('region', { name: 'File transfer' });
    await offer.getByText('Receive this file?').waitFor();
    await shootDesktops(world(), '4-file-offered');
    await offer.getByRole('button', { name: 'Accept file' }).click();
    await offer.getByText('Transfer complete').waitFor({ timeout: 60_000 });
    await b.page
      .getByRole('region', { name: 'File transfer' })
      .getByText('Transfer complete')
      .waitFor();
    const saved = await savedDownload(a, /^measurements\.bin$/);
    expect((await stat(saved)).size).toBe(fileSize);
    expect(await sha256(saved)).toBe(await sha256(sent));
    await shootDesktops(world(), '5-file-saved');

    // A second file is saved as well, with no click of A's to start its saving.
    const notes = join(folder, 'notes.txt');
    await writeFile(notes, 'Printer queue cleared at 10:40.\n');
    await offer.getByRole('button', { name: 'Close' }).click();
    await chooseFile(b, b.page.getByRole('button', { name: 'Send file' }), notes);
    await offer.getByRole('button', { name: 'Accept file' }).click();
    await offer.getByText('Transfer complete').waitFor();
    expect(await readFile(await savedDownload(a, /^notes\.txt$/), 'utf8')).toBe(
      'Printer queue cleared at 10:40.\n',
    );
  }, 120_000);

  it('A allows the clipboard and sends its text; B receives it and copies it', async () => {
    const { a, b } = world();
    await panelBox(a.page, 'Clipboard').check();
    // Another program of A's holds the text, as after a person copied it there.
    const owner = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-i'], {
      env: { ...process.env, DISPLAY: a.desktop.display },
      stdio: ['pipe', 'ignore', 'ignore'],
    });
    owner.stdin.end(clipText);
    try {
      await expect
        .poll(() => a.desktop.x('xclip', '-selection', 'clipboard', '-o').catch(() => ''))
        .toBe(clipText);
      await panel(a.page).getByRole('button', { name: 'Send clipboard' }).click();
      const received = b.page.getByRole('region', { name: 'Clipboard' });
      await received.getByText(clipText, { exact: true }).waitFor();
      await shootDesktops(world(), '6-clipboard');
      await received.getByRole('button', { name: 'Copy' }).click();
      await expect
        .poll(() => b.desktop.x('xclip', '-selection', 'clipboard', '-o').catch(() => ''))
        .toBe(clipText);
    } finally {
      await stopChild(owner);
    }
  }, 60_000);

  it('A allows recording; B records ten seconds, A sees it, and the saved recording plays', async () => {
    const { a, b } = world();
    await panelBox(a.page, 'Recording').check();
    const record = toolbar(b.page).getByRole('button', { name: 'Record' });
    await record.click();
    await panel(a.page).getByText('● They are recording').waitFor();
    await b.page.waitForTimeout(10_000);
    await shootDesktops(world(), '7-recording');
    await toolbar(b.page).getByRole('button', { name: 'Stop recording' }).click();
    await panel(a.page).getByText('● They are recording').waitFor({ state: 'detached' });
    const digits = idOfA.replace(/\s/g, '');
    const saved = await savedDownload(
      b,
      new RegExp(`^corvane-${digits}-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d-\\d{3}Z\\.webm$`),
    );
    expect([...(await readFile(saved)).subarray(0, 4)]).toEqual(webmSignature);
    if (player === undefined) throw new Error('the suite did not start');
    const page = await player.newPage();
    await page.goto(`file://${saved}`);
    const played = await page.locator('video').evaluate(
      (video: HTMLVideoElement) =>
        new Promise<{ width: number; height: number }>((resolve, reject) => {
          video.addEventListener('error', () => {
            reject(new Error(video.error?.message ?? 'the recording does not play'));
          });
          const check = () => {
            if (video.currentTime > 1)
              resolve({ width: video.videoWidth, height: video.videoHeight });
            else requestAnimationFrame(check);
          };
          check();
        }),
    );
    expect(played).toEqual({ width: 1600, height: 900 });
    await page.close();
  }, 90_000);

  it('A takes control away: B reads "View only" and B\'s moves stop reaching A', async () => {
    const { a, b } = world();
    await panelBox(a.page, 'Control').uncheck();
    // The viewer reads its session every 4000 ms, and the hub tells it at once.
    await toolbar(b.page).getByText('View only', { exact: true }).waitFor({ timeout: 5_000 });
    const before = await pointerOf(a.desktop);
    for (let move = 0; move < 5; move += 1) {
      await moveThroughPicture(b, { x: 400 + move * 40, y: 300 });
      await b.page.waitForTimeout(500);
    }
    expect(await pointerOf(a.desktop)).toEqual(before);
    await shootDesktops(world(), '8-view-only');
  }, 60_000);

  it('A presses Control+Alt+F4 in another program: the session ends on both sides', async () => {
    const { a, b } = world();
    await focusTypingWindow(a);
    await a.desktop.x('xdotool', 'key', 'ctrl+alt+F4');
    await panel(a.page).waitFor({ state: 'detached' });
    await b.page
      .getByText('Session ended: The owner ended the session.', { exact: true })
      .waitFor(linkEnd);
    // Stopping is the owner's own doing, so A's page says nothing more.
    expect(await statusLine(a.page).count()).toBe(0);
    // B's window has just gone back from the remote screen to its page; a person looks then.
    await b.page.waitForTimeout(500);
    await shootDesktops(world(), '9-ended');
  }, 60_000);

  it('the service restarts mid-session: the picture goes on, the hubs come back, changes still arrive', async () => {
    const { a, b, restartService } = world();
    await connect(['Control mouse and keyboard']);
    const opened = hubConnections([a, b]);
    let run: PictureRun;
    try {
      run = await timeChanges(a.desktop, desktopScreen, flipArea, watchPicture(b), {
        flipMs,
        flips: 16,
        meanwhile: async () => {
          await b.page.waitForTimeout(1_000);
          await restartService();
        },
      });
      // Each hub connects anew: at once, or at its next try.
      await expect.poll(() => opened.count(a), { timeout: 30_000 }).toBeGreaterThan(0);
      await expect.poll(() => opened.count(b), { timeout: 30_000 }).toBeGreaterThan(0);
    } finally {
      opened.stop();
    }
    // Every change of A's screen while the service was away reached B's picture, in order.
    expect(run.changes).toBe(16);
    expect(run.shown).toHaveLength(run.changes);
    await panelBox(a.page, 'Control').uncheck();
    await toolbar(b.page).getByText('View only', { exact: true }).waitFor({ timeout: 5_000 });
    await panelBox(a.page, 'Control').check();
    await toolbar(b.page).getByText('Full control', { exact: true }).waitFor({ timeout: 5_000 });
    await shootDesktops(world(), '10-after-restart');
    await endFromB();
  }, 120_000);

  it.each(internetLinks.map((link, index) => ({ ...link, step: String(11 + index) })))(
    'over a link of $name the session connects through the relay and stays usable',
    async ({ step, ...link }) => {
      const { a, b, restartService } = world();
      const { turn, path } = relay();
      await restartService(relayedThrough(path, turn));
      await path.shape(link);
      try {
        await connect(['Control mouse and keyboard']);
        const { geometry } = typing();
        const before = await typing().typed();
        await clickThroughPictureUntilFollowed(b, a, { x: geometry.x + 60, y: geometry.y + 60 });
        await b.desktop.x('xdotool', 'type', '--delay', '40', ' über');
        await expect.poll(() => typing().typed(), soon).toBe(`${before} über`);
        // The picture follows A's screen: pictures may come later or coarser, never not at all.
        const run = await timeChanges(a.desktop, desktopScreen, flipArea, watchPicture(b), {
          flipMs,
          flips: 10,
        });
        expect(run.shown.length).toBeGreaterThan(run.changes / 2);
        // All of it went through the shaped path: the forwarder and the rate limiter carried it.
        expect((await path.limiterCounts()).packets).toBeGreaterThan(100);
        await shootDesktops(world(), `${step}-shaped-link`);
      } finally {
        await path.unshaped();
        // A session left running would stand in the way of the next one.
        if ((await toolbar(b.page).count()) > 0) await endFromB();
      }
    },
    120_000,
  );

  it('on a link narrower than the preset, the picture shrinks and keeps up with A', async () => {
    const { a, b } = world();
    const { path } = relay();
    const [, slow] = internetLinks;
    if (slow === undefined) throw new Error('no slow link');
    await path.shape({ ...slow, rateKbps: 1_000 });
    try {
      await connect(['Control mouse and keyboard']);
      // A window that keeps changing wants more than the link carries.
      const stopMoving = await openMovingWindow(a.desktop, busyArea, 'scroll', 8, 20);
      try {
        await expect
          .poll(
            () =>
              b.page.locator(remoteScreen).evaluate((video: HTMLVideoElement) => video.videoWidth),
            {
              timeout: 30_000,
            },
          )
          .toBeLessThan(desktopScreen.width);
        const run = await timeChanges(a.desktop, desktopScreen, flipArea, watchPicture(b), {
          flipMs,
          flips: 10,
        });
        expect(run.shown.length).toBeGreaterThan(run.changes / 2);
        await shootDesktops(world(), '13-narrow-link');
      } finally {
        await stopMoving();
      }
    } finally {
      await path.unshaped();
      if ((await toolbar(b.page).count()) > 0) await endFromB();
    }
  }, 120_000);

  it('both shells restart, still signed in and with the same IDs', async () => {
    const { a, b } = world();
    for (const [computer, id] of [
      [a, idOfA],
      [b, idOfB],
    ] as const) {
      await world().restart(computer);
      const { page } = computer;
      await page
        .getByRole('navigation', { name: 'Main' })
        .getByText(computer.displayName, { exact: true })
        .waitFor();
      await page
        .getByRole('region', { name: 'This device' })
        .getByText(id, { exact: true })
        .waitFor();
    }
    await shootDesktops(world(), '14-restarted');
    expect([...a.errors, ...b.errors]).toEqual([]);
  }, 90_000);
});

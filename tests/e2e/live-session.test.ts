import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { InputEvent } from '../../apps/desktop/frontend/services/inputEvent';
import { saveScreenshot } from './fixtures/artefacts';
import { sharedScreen as screen, startLiveSessionWorld } from './fixtures/liveSession';
import { openTypingWindow, pointerOf, type TypingWindow } from './fixtures/typingWindow';

/** The WebM (EBML) signature every recording starts with. */
const webmSignature = [0x1a, 0x45, 0xdf, 0xa3];

/** The pixel a pointer position lands on, as the shell maps it onto this screen. */
const pixelOf = (fraction: number, size: number) => Math.round(fraction * (size - 1));

/** Fractions of the shared picture that land on pixel (x, y) of the screen. */
const at = (x: number, y: number): InputEvent => ({
  type: 'move',
  x: x / (screen.width - 1),
  y: y / (screen.height - 1),
});

/** The key-down and key-up events that type `text`, one character after another. */
function typing(text: string): InputEvent[] {
  return Array.from(text).flatMap((key) => [
    { type: 'key', key, down: true },
    { type: 'key', key, down: false },
  ]);
}

describe('a session shared by the real shell on an X desktop and watched from headless Chromium', () => {
  const live = startLiveSessionWorld();
  let folder = '';
  let target: TypingWindow | undefined;
  const errors: string[] = [];

  beforeAll(async () => {
    const { desktop, host, viewer } = live();
    for (const page of [host, viewer]) page.on('pageerror', (error) => errors.push(error.message));
    folder = await mkdtemp(join(tmpdir(), 'corvane-live-'));
    target = await openTypingWindow(desktop, folder, '+1180+80');
  });

  afterAll(async () => {
    await target?.stop();
    await rm(folder, { recursive: true, force: true });
  });

  const world = () => {
    if (target === undefined) throw new Error('the suite did not start');
    return { ...live(), target };
  };

  const send = (events: InputEvent[]) =>
    live().viewer.evaluate((list) => {
      for (const event of list) window.lab.input(event);
    }, events);

  /** Waits until the X pointer is within one pixel of (x, y); answers where it is. */
  async function pointerReaches(x: number, y: number): Promise<{ x: number; y: number }> {
    const { desktop } = live();
    let pointer = await pointerOf(desktop);
    for (let attempt = 0; attempt < 100; attempt += 1) {
      if (Math.abs(pointer.x - x) <= 1 && Math.abs(pointer.y - y) <= 1) break;
      await new Promise((done) => setTimeout(done, 50));
      pointer = await pointerOf(desktop);
    }
    return pointer;
  }

  it('shows the whole screen at its size, and applies the pointer, clicks, typing and recording', async () => {
    const { desktop, host, viewer, target, hostDevice, connect, end } = world();
    const id = await connect('ScreenView, Mouse, Keyboard, Recording');
    expect(await host.evaluate(() => window.lab.wholeScreen())).toBe(true);
    expect(await viewer.evaluate(() => window.lab.pictureSize())).toEqual(screen);

    await send([{ type: 'move', x: 0.25, y: 0.5 }]);
    const expected = { x: pixelOf(0.25, screen.width), y: pixelOf(0.5, screen.height) };
    expect(await pointerReaches(expected.x, expected.y)).toEqual(expected);

    // A click into the terminal gives it the keyboard; the text then reaches its program.
    const { geometry } = target;
    const middle = at(geometry.x + geometry.width / 2, geometry.y + geometry.height / 2);
    await send([
      middle,
      { type: 'button', button: 0, down: true },
      { type: 'button', button: 0, down: false },
      ...typing('héllo wörld'),
    ]);
    await expect.poll(() => target.typed(), { timeout: 10_000 }).toBe('héllo wörld');
    // The picture trails the desktop by a few frames; a person looks once it has caught up.
    await viewer.waitForTimeout(1_000);
    await saveScreenshot(viewer, 'live-session-viewer');

    await viewer.evaluate(() => {
      window.lab.startRecording();
    });
    await host.getByText('● They are recording').waitFor();
    await new Promise((done) => setTimeout(done, 3_000));
    const [download] = await Promise.all([
      viewer.waitForEvent('download'),
      viewer.evaluate(() => {
        window.lab.stopRecording();
      }),
    ]);
    expect(download.suggestedFilename()).toMatch(
      new RegExp(
        `^corvane-${hostDevice}-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d-\\d{3}Z\\.webm$`,
      ),
    );
    const recording = await readFile(await download.path());
    expect([...recording.subarray(0, 4)]).toEqual(webmSignature);
    expect(
      await viewer.evaluate((bytes) => window.lab.playRecording(bytes), [...recording]),
    ).toEqual(screen);

    // Control taken away: no move reaches the pointer, also after the next reads of the
    // session, which still lists the mouse.
    await host.evaluate(() => {
      window.lab.restrict('ScreenView, Recording');
    });
    const before = await pointerOf(desktop);
    for (let move = 0; move < 7; move += 1) {
      await send([at(200 + move * 10, 100)]);
      await new Promise((done) => setTimeout(done, 1_000));
    }
    expect(await pointerOf(desktop)).toEqual(before);
    await end(id);
  }, 90_000);

  it('refuses keys with only the mouse granted, and ending the session revokes the grant', async () => {
    const { desktop, host, target, connect, end } = world();
    const id = await connect('ScreenView, Mouse');
    const typedBefore = await target.typed();
    // Events are applied in order, so once the pointer has moved on, the keys were dealt with.
    await send([...typing('x'), at(300, 200)]);
    expect(await pointerReaches(300, 200)).toEqual({ x: 300, y: 200 });
    expect(await target.typed()).toBe(typedBefore);

    await end(id);
    const refused = await host.evaluate(async () => {
      const entry = (
        window as unknown as {
          __CORVANE__: { invoke: (cmd: string, args: unknown) => Promise<unknown> };
        }
      ).__CORVANE__;
      try {
        await entry.invoke('apply_input', { event: { type: 'move', x: 0.5, y: 0.5 } });
        return 'applied';
      } catch (error) {
        return String(error);
      }
    });
    expect(refused).toBe('not permitted');
    expect(await pointerOf(desktop)).toEqual({ x: 300, y: 200 });
  }, 60_000);

  it('sends half the screen in each direction at "Very low (128 Kbps)"', async () => {
    const { viewer, connect, end } = world();
    const id = await connect('ScreenView', 'Very low (128 Kbps)');
    expect(await viewer.evaluate(() => window.lab.pictureSize())).toEqual({
      width: screen.width / 2,
      height: screen.height / 2,
    });
    await end(id);
    expect(errors).toEqual([]);
  }, 60_000);
});

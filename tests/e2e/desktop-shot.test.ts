import { readFile } from 'node:fs/promises';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium } from './fixtures/browser';
import { startDesktop, type Desktop } from './fixtures/desktop';
import { readXwd, saveDesktopScreenshot } from './fixtures/desktopShot';
import { openFlippingWindow } from './fixtures/patternWindow';
import { countNear, readPicture, type Rgb } from './fixtures/pictures';

/** An XWD file of one row of `pixels`, 32 bits each, with the header fields `changes` alters. */
function xwdOf(pixels: readonly number[], changes: Readonly<Record<number, number>> = {}) {
  // header size, version, ZPixmap, depth 24, width, height 1, x offset, LSBFirst, bitmap unit,
  // bit order, pad, 32 bits per pixel, bytes per line, TrueColor, the masks, 8 bits per level,
  // 256 map entries, no colours in the file, the window's size and place
  const header = [100, 7, 2, 24, pixels.length, 1, 0, 0, 32, 0, 32, 32, pixels.length * 4, 4];
  header.push(0xff0000, 0x00ff00, 0x0000ff, 8, 256, 0, pixels.length, 1, 0, 0, 0);
  for (const [field, value] of Object.entries(changes)) header[Number(field)] = value;
  const bytes = Buffer.alloc(100 + pixels.length * 4);
  header.forEach((value, index) => bytes.writeUInt32BE(value, index * 4));
  const littleEndian = header[7] === 0;
  pixels.forEach((pixel, index) => {
    if (littleEndian) bytes.writeUInt32LE(pixel, 100 + index * 4);
    else bytes.writeUInt32BE(pixel, 100 + index * 4);
  });
  return bytes;
}

describe('a screenshot of a whole X desktop', () => {
  let desktop: Desktop | undefined;
  let browser: Browser | undefined;

  beforeAll(async () => {
    desktop = await startDesktop('640x480');
    browser = await launchChromium();
  });

  afterAll(async () => {
    await browser?.close();
    await desktop?.stop();
  });

  it('shows a window of one colour in its place and the desktop around it', async () => {
    if (desktop === undefined || browser === undefined) throw new Error('not started');
    const area = { x: 160, y: 120, width: 240, height: 160 };
    const colour: Rgb = [0xe0, 0x70, 0x20];
    const window = await openFlippingWindow(desktop, area, 600_000, [0xe07020]);
    let path: string;
    try {
      path = await saveDesktopScreenshot(desktop, 'desktop-solid-window');
    } finally {
      await window.stop();
    }
    expect(path).toMatch(/desktop-solid-window\.png$/);

    const margin = 10;
    const around = {
      x: area.x - margin,
      y: area.y - margin,
      width: area.width + 2 * margin,
      height: area.height + 2 * margin,
    };
    const page = await browser.newPage();
    const picture = await readPicture(
      page,
      'image/png',
      (await readFile(path)).toString('base64'),
      around,
    );
    await page.close();
    expect([picture.width, picture.height]).toEqual([640, 480]);
    const inside: Rgb[] = [];
    const outside: Rgb[] = [];
    picture.pixels.forEach((pixel, index) => {
      const x = around.x + (index % around.width);
      const y = around.y + Math.floor(index / around.width);
      const within =
        x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
      (within ? inside : outside).push(pixel);
    });
    expect(inside).toHaveLength(area.width * area.height);
    expect(countNear(inside, colour, 0)).toBe(inside.length);
    expect(outside.length).toBeGreaterThan(0);
    expect(countNear(outside, colour, 0)).toBe(0);
  });

  it('reads either byte order through the colour masks of the header', () => {
    // Blue in the high bits and red in the low ones, stored most significant byte first.
    const swapped = { 7: 1, 14: 0x0000ff, 16: 0xff0000 };
    const picture = readXwd(xwdOf([0x00336699, 0x00ff0000], swapped));
    expect(picture.width).toBe(2);
    expect([...picture.rgb]).toEqual([0x99, 0x66, 0x33, 0x00, 0x00, 0xff]);
  });

  it('refuses what is no 32-bit ZPixmap of depth 24 with a clear error', () => {
    expect(() => readXwd(xwdOf([0], { 2: 1 }))).toThrow(
      'unsupported XWD picture: pixmap format 1 (only ZPixmap, 2, is read)',
    );
    expect(() => readXwd(xwdOf([0], { 3: 16, 11: 16 }))).toThrow(
      'unsupported XWD picture: depth 16 with 16 bits per pixel (only depth 24 with 32 is read)',
    );
    expect(() => readXwd(xwdOf([0]).subarray(0, 40))).toThrow(
      'unsupported XWD picture: 40 bytes hold no header',
    );
  });
});

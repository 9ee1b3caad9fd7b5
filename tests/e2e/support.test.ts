import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { verifiedAccount } from './fixtures/accounts';
import { saveScreenshot, saveWideAndNarrow, windowSize } from './fixtures/artefacts';
import { person, signInThroughOverlay, soon } from './fixtures/people';
import {
  countNear,
  distance,
  readJpeg,
  rgbOf,
  stripedPng,
  type Area,
  type Rgb,
} from './fixtures/pictures';
import { startServiceAndBrowser } from './fixtures/suite';

const email = 'ada@example.com';
const password = 'correct horse battery';

/** The support button's colour, and one that no screen of the interface shows. */
const brand = rgbOf('#1d4ed8');
const magenta = rgbOf('#ff00ff');
/** What a "Hide" mark covers a picture with, whatever the colour chosen. */
const hidden = rgbOf('#17102a');
/** How far JPEG at the editor's quality may move a colour inside a plain area. */
const jpegTolerance = 24;

const sentText = 'Sent. You can follow the reply in Support.';

/** A rectangle as fractions of the picture's width and height. */
type Span = readonly [left: number, top: number, right: number, bottom: number];

/** The pixels `span` covers in a picture `width` by `height`, `inset` pixels in from its edges. */
function areaOf([left, top, right, bottom]: Span, width: number, height: number, inset = 0): Area {
  const x = Math.ceil(left * width) + inset;
  const y = Math.ceil(top * height) + inset;
  return {
    x,
    y,
    width: Math.floor(right * width) - inset - x,
    height: Math.floor(bottom * height) - inset - y,
  };
}

/** The report as the interface sent it, and the ticket the service made of it. */
interface SentReport {
  readonly ticketId: string;
  readonly body: {
    readonly subject: string;
    readonly message: string;
    readonly type: string;
    readonly screenshot: string | null;
  };
}

describe('support: reports with a marked-up screenshot, and the conversation with the team', () => {
  const world = startServiceAndBrowser({
    development: true,
    ownInterface: true,
    arguments: ['--no-house-advertisement'],
  });
  const errors: string[] = [];
  let ada: Page;
  const tickets: string[] = [];

  const supportButton = () => ada.getByRole('button', { name: /^Support chat/ });
  const panel = () => ada.getByRole('dialog', { name: 'Support chat' });
  const report = () => ada.getByRole('dialog', { name: 'Report an issue' });
  const surface = () => report().getByRole('img', { name: 'Screenshot with your marks' });
  const tools = () => report().getByRole('toolbar', { name: 'Annotation tools' });

  /** Opens the report dialog from the panel, with the screenshot taken for it. */
  async function startReport(): Promise<void> {
    await supportButton().click();
    await panel().getByRole('button', { name: '🐞 Report an issue or idea' }).click();
    await report().waitFor();
  }

  /** Waits until the editor shows a picture `width` pixels wide. */
  async function editorShows(width: number): Promise<void> {
    await surface().waitFor();
    await ada.waitForFunction(
      (wide) => document.querySelector('canvas')?.width === wide,
      width,
      soon,
    );
  }

  /** Draws one mark with `tool` and `colour` from one corner of `span` of the surface to the other. */
  async function mark(tool: string, colour: string, [left, top, right, bottom]: Span) {
    await tools().getByRole('button', { name: tool, exact: true }).click();
    await tools()
      .getByRole('button', { name: `Colour ${colour}` })
      .click();
    const box = await surface().boundingBox();
    if (box === null) throw new Error('the picture is not on screen');
    await ada.mouse.move(box.x + left * box.width, box.y + top * box.height);
    await ada.mouse.down();
    await ada.mouse.move(box.x + right * box.width, box.y + bottom * box.height, { steps: 6 });
    await ada.mouse.up();
  }

  /** Fills in the form, sends it and answers what went out. */
  async function send(subject: string, message: string): Promise<SentReport> {
    await report().getByRole('textbox', { name: 'Subject' }).fill(subject);
    await report()
      .getByRole('textbox', { name: 'What happened, or what should be better?' })
      .fill(message);
    const answer = ada.waitForResponse(
      (response) =>
        new URL(response.url()).pathname === '/api/v1/support/tickets' &&
        response.request().method() === 'POST',
    );
    await report().getByRole('button', { name: 'Send report' }).click();
    const response = await answer;
    expect(response.status()).toBe(201);
    const { id } = (await response.json()) as { id: string };
    await report().getByText(sentText, { exact: true }).waitFor();
    tickets.push(id);
    return { ticketId: id, body: response.request().postDataJSON() as SentReport['body'] };
  }

  async function closeReport(): Promise<void> {
    await report().getByRole('button', { name: 'Close' }).click();
    await report().waitFor({ state: 'detached' });
  }

  beforeAll(async () => {
    const { service, browser } = world();
    await verifiedAccount(service.url, email, password, 'Ada Lovelace');
    ada = await person(browser, service.url, 'ada', errors);
    await signInThroughOverlay(ada, email, password);
  });

  it('takes the screenshot without the support button or anything else marked to stay out', async () => {
    await supportButton().waitFor();
    expect(await supportButton().getAttribute('aria-label')).toBe('Support chat');
    const button = await supportButton().boundingBox();
    if (button === null) throw new Error('the support button is not on screen');

    await supportButton().click();
    await panel().getByText('No conversations yet.').waitFor();
    await saveScreenshot(ada, 'support-panel-empty');
    // Something that must never be in a screenshot, as the advertisement of a guest, in a corner.
    await ada.evaluate(() => {
      const box = document.createElement('aside');
      box.setAttribute('data-no-capture', '');
      box.id = 'kept-out';
      box.style.cssText =
        'position:fixed;left:260px;bottom:24px;width:200px;height:80px;background:#ff00ff';
      document.body.append(box);
    });
    const keptOut = await ada.locator('#kept-out').boundingBox();
    if (keptOut === null) throw new Error('the marked box is not on screen');
    await panel().getByRole('button', { name: '🐞 Report an issue or idea' }).click();
    await report().waitFor();
    expect(await panel().count()).toBe(0);
    // The screenshot is taken by now.
    await ada.locator('#kept-out').evaluate((element) => {
      element.remove();
    });
    await editorShows(windowSize.width);
    expect(await tools().getByRole('button', { name: 'Undo' }).isDisabled()).toBe(true);

    await mark('▭ Box', '#e11d48', [0.3, 0.12, 0.62, 0.3]);
    await mark('↗ Arrow', '#2563eb', [0.75, 0.45, 0.6, 0.3]);
    await tools().getByRole('button', { name: 'T Text', exact: true }).click();
    await tools().getByRole('textbox', { name: 'Text to place' }).fill('Nothing happens here');
    const box = await surface().boundingBox();
    if (box === null) throw new Error('the picture is not on screen');
    await ada.mouse.click(box.x + 0.3 * box.width, box.y + 0.36 * box.height);
    await report()
      .getByRole('textbox', { name: 'Subject' })
      .fill('The connect button does nothing');
    await saveWideAndNarrow(ada, 'support-report-marked');

    const sent = await send(
      'The connect button does nothing',
      'I typed the ID and pressed Connect.\nNothing happened.',
    );
    expect(sent.body).toMatchObject({
      subject: 'The connect button does nothing',
      message: 'I typed the ID and pressed Connect.\nNothing happened.',
      type: 'bug',
    });
    const screenshot = sent.body.screenshot;
    if (screenshot === null) throw new Error('the report went without its screenshot');
    await saveScreenshot(ada, 'support-report-sent');

    // The window as it was, and where the button and the marked box stood, nothing of them.
    const whereButton = await readJpeg(ada, screenshot, {
      x: Math.round(button.x),
      y: Math.round(button.y),
      width: Math.round(button.width),
      height: Math.round(button.height),
    });
    expect([whereButton.width, whereButton.height]).toEqual([windowSize.width, windowSize.height]);
    expect(countNear(whereButton.pixels, brand, 40)).toBe(0);
    const whereKeptOut = await readJpeg(ada, screenshot, {
      x: Math.round(keptOut.x),
      y: Math.round(keptOut.y),
      width: Math.round(keptOut.width),
      height: Math.round(keptOut.height),
    });
    expect(countNear(whereKeptOut.pixels, magenta, 80)).toBe(0);
    await closeReport();
    expect(errors).toEqual([]);
  });

  it.each<[string, number, number, number]>([
    ['a wide picture at 1400 pixels', 2800, 1200, 1400],
    ['a narrower picture as it is', 1000, 500, 1000],
  ])('sends %s, where "Hide" leaves nothing of what it covers', async (_, wide, high, sentWide) => {
    await startReport();
    await report().getByRole('button', { name: 'Use another picture' }).waitFor();
    await ada.locator('input[type="file"]').setInputFiles({
      name: 'stripes.png',
      mimeType: 'image/png',
      buffer: await stripedPng(ada, wide, high),
    });
    await editorShows(sentWide);
    // One mark in each colour: each covers the stripes with the same dark.
    const spans: [string, Span][] = [
      ['#e11d48', [0.05, 0.1, 0.3, 0.5]],
      ['#f59e0b', [0.4, 0.2, 0.6, 0.9]],
      ['#2563eb', [0.7, 0.05, 0.95, 0.4]],
    ];
    for (const [colour, span] of spans) await mark('■ Hide', colour, span);
    if (wide === 2800) await saveScreenshot(ada, 'support-report-hidden');

    const { body } = await send(`Stripes ${String(wide)}`, 'A picture of stripes.');
    if (body.screenshot === null) throw new Error('the report went without its picture');
    const sentHigh = Math.round((high * sentWide) / wide);
    for (const [, span] of spans) {
      // The covered area, a few pixels in from where the cover's edge blends with the stripes.
      const reading = await readJpeg(ada, body.screenshot, areaOf(span, sentWide, sentHigh, 6));
      expect([reading.width, reading.height]).toEqual([sentWide, sentHigh]);
      const farthest = Math.max(...reading.pixels.map((pixel: Rgb) => distance(pixel, hidden)));
      expect(farthest).toBeLessThanOrEqual(jpegTolerance);
    }
    await closeReport();
    expect(errors).toEqual([]);
  });

  it("tells of the team's replies and shows them in the conversation, with the picture", async () => {
    const { service } = world();
    const [bug, stripes] = tickets;
    if (bug === undefined || stripes === undefined) throw new Error('the reports were not sent');
    await service.operate('reply', bug, 'Thank you, Ada.\nWhich version do you use?');
    await service.operate('reply', stripes, 'We have the picture.');

    // The list is read every 15 s: the button tells of both within that.
    await ada
      .getByRole('button', { name: 'Support chat, 2 new replies', exact: true })
      .waitFor({ timeout: 20_000 });
    expect(await supportButton().innerText()).toMatch(/Support\s*2$/);
    await saveScreenshot(ada, 'support-button-replies');

    await supportButton().click();
    const rows = panel().getByRole('listitem');
    await rows.first().waitFor();
    expect(await rows.count()).toBe(3);
    expect(await panel().getByText('New', { exact: true }).count()).toBe(2);
    await saveScreenshot(ada, 'support-panel');

    await panel()
      .getByRole('button', { name: /^The connect button does nothing/ })
      .click();
    await panel().getByRole('heading', { name: 'The connect button does nothing' }).waitFor();
    const thread = panel().getByRole('listitem');
    await panel().getByText('Which version do you use?', { exact: false }).waitFor();
    const texts = await thread.allInnerTexts();
    expect(texts).toHaveLength(2);
    expect(texts[0]).toMatch(/^You · \d{2} [A-Z][a-z]{2}, \d{2}:\d{2}\n/);
    expect(texts[0]).toContain('I typed the ID and pressed Connect.\nNothing happened.');
    expect(texts[1]).toMatch(/^Support team · \d{2} [A-Z][a-z]{2}, \d{2}:\d{2}\n/);
    expect(texts[1]).toContain('Thank you, Ada.\nWhich version do you use?');
    const picture = panel().getByRole('img', { name: 'Attached screenshot' });
    await picture.waitFor();
    await ada.waitForFunction(
      () => {
        const shown = document.querySelector<HTMLImageElement>('img[alt="Attached screenshot"]');
        return shown !== null && shown.complete && shown.naturalWidth === 1100;
      },
      undefined,
      soon,
    );

    const field = panel().getByRole('textbox', { name: 'Message' });
    const sendButton = panel().getByRole('button', { name: 'Send', exact: true });
    expect(await sendButton.isDisabled()).toBe(true);
    await field.fill('Version 0.1.0, on Windows 11.');
    await sendButton.click();
    await expect.poll(() => thread.count(), soon).toBe(3);
    expect(await thread.last().innerText()).toMatch(
      /^You · .*\n+Version 0\.1\.0, on Windows 11\.$/,
    );
    expect(await field.inputValue()).toBe('');
    await saveWideAndNarrow(ada, 'support-chat');
    expect(await service.operate('ticket', bug)).toContain('Version 0.1.0, on Windows 11.');

    // Read now, the conversation holds nothing new; the other one still does.
    await panel().getByRole('button', { name: '← All' }).click();
    await expect.poll(() => panel().getByText('New', { exact: true }).count(), soon).toBe(1);
    await panel().getByRole('button', { name: 'Close' }).click();
    await ada.getByRole('button', { name: 'Support chat, 1 new replies', exact: true }).waitFor();
    expect(errors).toEqual([]);
  });
});

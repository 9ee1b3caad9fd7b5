import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium } from './fixtures/browser';
import { startService, type RunningService } from './fixtures/service';

describe('the built interface served by the local service', () => {
  let service: RunningService;
  let browser: Browser;

  beforeAll(async () => {
    service = await startService();
    browser = await launchChromium();
  });

  afterAll(async () => {
    await browser.close();
    await service.stop();
  });

  it('opens titled "Corvane" and draws into the root element without errors', async () => {
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => {
      if (message.type() === 'error') errors.push(message.text());
    });

    await page.goto(service.url);
    await page.locator('#root > *').first().waitFor();

    expect(await page.title()).toBe('Corvane');
    expect(await page.locator('#root').getByRole('heading', { name: 'Corvane' }).count()).toBe(1);
    expect(errors).toEqual([]);
  });

  it('answers an address inside the interface with the entry page, so a reload still starts it', async () => {
    const page = await browser.newPage();
    await page.goto(`${service.url}/devices`);
    await page.locator('#root > *').first().waitFor();
    expect(await page.title()).toBe('Corvane');
  });
});

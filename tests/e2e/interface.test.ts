import { describe, expect, it } from 'vitest';
import { startServiceAndBrowser } from './fixtures/suite';

describe('the built interface served by the local service', () => {
  const world = startServiceAndBrowser({ ownInterface: true });

  it('opens titled "Corvane" and draws the shell without errors', async () => {
    const { service, browser } = world();
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => {
      if (message.type() === 'error') errors.push(message.text());
    });

    await page.goto(service.url);
    await page.getByRole('navigation', { name: 'Main' }).waitFor();

    expect(await page.title()).toBe('Corvane');
    expect(errors).toEqual([]);
  });

  it('answers an address inside the interface with the entry page, so a reload still starts it', async () => {
    const { service, browser } = world();
    const page = await browser.newPage();
    await page.goto(`${service.url}/devices`);
    await page.locator('#root > *').first().waitFor();
    expect(await page.title()).toBe('Corvane');
  });
});

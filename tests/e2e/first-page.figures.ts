// Time from navigation to the shell's first page drawn, in headless Chromium against the local
// service: once cold (nothing cached or stored, so a guest is made and this computer registered)
// and then warm (reloads that find the guest and the device). A benchmark, not a test:
// bench/interface-figures runs it and it only prints.
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { startServiceAndBrowser } from './fixtures/suite';

interface Marks {
  __firstPageMs?: number;
}

const warmRuns = 30;

const percentile = (sorted: number[], share: number) =>
  sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)] ?? Number.NaN;

/** Notes, in the page's own clock, when a page first stands in the shell. */
function markFirstPage() {
  const marks = globalThis as Marks;
  new MutationObserver((_, observer) => {
    if (document.querySelector('.app-shell .page') !== null) {
      marks.__firstPageMs = performance.now();
      observer.disconnect();
    }
  }).observe(document, { childList: true, subtree: true });
}

/** Milliseconds from the navigation's start to DOMContentLoaded and to the first page. */
async function timings(page: Page) {
  await page.waitForFunction(() => (globalThis as Marks).__firstPageMs !== undefined);
  return page.evaluate(() => {
    const [navigation] = performance.getEntriesByType(
      'navigation',
    ) as PerformanceNavigationTiming[];
    return {
      contentLoaded: navigation?.domContentLoadedEventEnd ?? Number.NaN,
      firstPage: (globalThis as Marks).__firstPageMs ?? Number.NaN,
    };
  });
}

const world = startServiceAndBrowser({ ownInterface: true });

it('prints the time from navigation to the first page', async () => {
  const { service, browser } = world();
  const page = await (await browser.newContext()).newPage();
  await page.setViewportSize({ width: 1100, height: 760 });
  await page.addInitScript(markFirstPage);

  await page.goto(service.url);
  const cold = await timings(page);
  const warm: { contentLoaded: number; firstPage: number }[] = [];
  for (let run = 0; run < warmRuns; run += 1) {
    await page.reload();
    warm.push(await timings(page));
  }

  const row = (label: string, values: number[]) => {
    const sorted = [...values].sort((a, b) => a - b);
    const ms = (value: number) => `${value.toFixed(0)} ms`.padStart(9);
    console.log(
      `${label.padEnd(34)}${ms(percentile(sorted, 0.5))}${ms(percentile(sorted, 0.9))}${ms(sorted.at(-1) ?? Number.NaN)}`,
    );
  };
  console.log(
    `${'navigation ->'.padEnd(34)}${'median'.padStart(9)}${'p90'.padStart(9)}${'max'.padStart(9)}`,
  );
  row('cold: content loaded', [cold.contentLoaded]);
  row('cold: first page (new guest)', [cold.firstPage]);
  row(
    `warm: content loaded (${String(warmRuns)} runs)`,
    warm.map((each) => each.contentLoaded),
  );
  row(
    `warm: first page (${String(warmRuns)} runs)`,
    warm.map((each) => each.firstPage),
  );
});

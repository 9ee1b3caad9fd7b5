// File transfer throughput page to page over loopback: a 30 MiB file sent with the file protocol
// (chunks read one at a time, the sender waiting 20 ms while more than 1000000 bytes are
// buffered), and the same bytes sent raw on the same data channel as fast as its buffer allows.
// A benchmark, not a test: bench/session-figures runs it and it only prints.
import { randomBytes } from 'node:crypto';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { it } from 'vitest';
import {
  fakeCaptureSwitches,
  joinSession,
  openLab,
  peerConnectionSwitches,
} from './fixtures/sessionLab';
import { startServiceAndBrowser } from './fixtures/suite';

const size = 30 * 1024 * 1024;
const rounds = 5;

const world = startServiceAndBrowser({ sessionLab: true }, [
  ...peerConnectionSwitches,
  ...fakeCaptureSwitches,
]);

const megabytesPerSecond = (ms: number) => size / 1_048_576 / (ms / 1000);
const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1] ?? 0;

it('prints the throughput of the file protocol and of the raw data channel', async () => {
  const { browser, service } = world();
  const folder = await mkdtemp(join(tmpdir(), 'corvane-transfer-'));
  try {
    const file = join(folder, 'random.bin');
    await writeFile(file, randomBytes(size));
    const [host, viewer] = await Promise.all([
      openLab(browser, service.url),
      openLab(browser, service.url),
    ]);
    await joinSession(host, viewer, 'ScreenView, FileTransfer');
    await viewer.evaluate(() => {
      window.lab.acceptEveryFile();
    });

    const protocol: number[] = [];
    const raw: number[] = [];
    const rawRead: number[] = [];
    const hidden: number[] = [];
    const timeProtocol = async () => {
      const transfer = viewer.evaluate(() => window.lab.timeNextTransfer());
      await host.getByLabel('File to send').setInputFiles(file);
      const ms = await transfer;
      await host.waitForFunction(() => window.lab.transferStep() === 'done');
      return ms;
    };
    const sendRaw = async (readEachChunk: boolean) => {
      const receipt = viewer.evaluate((bytes) => window.lab.timeRawReceipt(bytes), size);
      // Evaluations on one page run in order, so the receiver listens before anything is sent.
      await viewer.evaluate(() => undefined);
      await host.evaluate((read) => window.lab.sendRaw(read), readEachChunk);
      return receipt;
    };
    for (let round = 0; round < rounds; round += 1) {
      protocol.push(await timeProtocol());
      await Promise.all(
        [host, viewer].map((page) =>
          page.evaluate(() => {
            window.lab.showPanels(false);
          }),
        ),
      );
      hidden.push(await timeProtocol());
      await Promise.all(
        [host, viewer].map((page) =>
          page.evaluate(() => {
            window.lab.showPanels(true);
          }),
        ),
      );

      raw.push(await sendRaw(false));
      rawRead.push(await sendRaw(true));
    }

    const line = (name: string, times: number[]) =>
      `${name.padEnd(26)} median ${megabytesPerSecond(median(times)).toFixed(1)} MB/s ` +
      `(${median(times).toFixed(0)} ms for 30 MiB; runs ${times.map((ms) => ms.toFixed(0)).join(', ')} ms)`;
    console.log(line('protocol', protocol));
    console.log(line('protocol, no panel drawn', hidden));
    console.log(
      `pauses of the sender: ${String(await host.evaluate(() => window.lab.pauses()))} in ${String(2 * rounds)} transfers`,
    );
    console.log(line('raw', raw));
    console.log(line('raw, read chunk by chunk', rawRead));
    console.log(`protocol / raw: ${((100 * median(raw)) / median(protocol)).toFixed(0)} %`);
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
});

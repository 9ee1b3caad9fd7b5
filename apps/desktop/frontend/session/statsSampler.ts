import type { LinkStats } from './peerLink';

/** A link's figures are read this often while they are on show. */
export const statsSampleMs = 2_000;

/**
 * Reads `read` every 2000 ms, the first time 2000 ms from now, and hands each reading to
 * `onSample`; a failed reading is passed over, so the last figures stay. Answers the function
 * that stops the readings; a reading still under way when they stop is not handed on.
 */
export function sampleStats(
  read: () => Promise<LinkStats>,
  onSample: (stats: LinkStats) => void,
): () => void {
  let live = true;
  const timer = setInterval(() => {
    read().then(
      (stats) => {
        if (live) onSample(stats);
      },
      () => undefined,
    );
  }, statsSampleMs);
  return () => {
    live = false;
    clearInterval(timer);
  };
}

import { describe, expect, it } from 'vitest';
import { singleFlight } from './singleFlight';

/** An operation the test settles by hand, counting how often it was started. */
function manual() {
  const settle: { resolve: (value: string) => void; reject: (failure: Error) => void }[] = [];
  const operation = () =>
    new Promise<string>((resolve, reject) => {
      settle.push({ resolve, reject });
    });
  return { operation, settle };
}

describe('singleFlight', () => {
  it('shares one pending operation among the callers of a key, and runs other keys apart', async () => {
    const table = new Map<string, Promise<string>>();
    const { operation, settle } = manual();

    const first = singleFlight(table, 'guest', operation);
    const second = singleFlight(table, 'guest', operation);
    const other = singleFlight(table, 'u1', operation);

    expect(second).toBe(first);
    expect(settle).toHaveLength(2);
    settle[0]?.resolve('shared');
    settle[1]?.resolve('apart');
    expect(await Promise.all([first, second, other])).toEqual(['shared', 'shared', 'apart']);
  });

  it.each([
    {
      outcome: 'success',
      settleFirst: (s: ReturnType<typeof manual>['settle']) => s[0]?.resolve('done'),
    },
    {
      outcome: 'failure',
      settleFirst: (s: ReturnType<typeof manual>['settle']) => s[0]?.reject(new Error('no')),
    },
  ])('starts afresh after a $outcome', async ({ settleFirst }) => {
    const table = new Map<string, Promise<string>>();
    const { operation, settle } = manual();

    const first = singleFlight(table, 'guest', operation).catch(() => 'failed');
    settleFirst(settle);
    await first;

    expect(table.size).toBe(0);
    const again = singleFlight(table, 'guest', operation);
    expect(settle).toHaveLength(2);
    settle[1]?.resolve('again');
    expect(await again).toBe('again');
  });
});

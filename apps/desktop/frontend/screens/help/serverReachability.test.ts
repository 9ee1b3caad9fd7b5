import { describe, expect, it } from 'vitest';
import { serverReachability, type Reachability } from './serverReachability';

describe('serverReachability', () => {
  it.each<[string, unknown, string, Reachability]>([
    ['nothing yet', undefined, '', 'checking...'],
    ['an answer', { status: 'ok' }, '', 'reachable'],
    ['an answer of true', true, '', 'reachable'],
    ['an answer of false', false, '', 'checking...'],
    ['an answer of 0', 0, '', 'checking...'],
    ['an empty text', '', '', 'checking...'],
    ['a failure with nothing held', undefined, 'Failed to fetch', 'not reachable'],
    ['a failure after an answer', { status: 'ok' }, 'Failed to fetch', 'not reachable'],
  ])('reads %s as "%s"', (_case, data, error, word) => {
    expect(serverReachability({ data, error })).toBe(word);
  });
});

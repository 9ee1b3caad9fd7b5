/** The colour of a badge: the brand's, success, warning, error, or neutral grey. */
export type Tone = 'brand' | 'green' | 'amber' | 'red' | 'grey';

/** The status values of the service that have a colour of their own, lower-cased. */
const toneGroups: readonly (readonly [Tone, readonly string[]])[] = [
  [
    'green',
    [
      'active',
      'paid',
      'actioned',
      'closed',
      'connected',
      'published',
      'yes',
      'online',
      'enabled',
      'super',
    ],
  ],
  ['red', ['rejected', 'failed', 'expired', 'refunded', 'suspended', 'connection failed']],
  ['amber', ['pending', 'open', 'pastdue', 'trialing', 'created', 'draft', 'unread']],
  ['brand', ['trial', 'support', 'finance', 'auditor', 'beta']],
];

const toneByValue = new Map(
  toneGroups.flatMap(([tone, values]) => values.map((value) => [value, tone] as const)),
);

/** The tone of a status value of any case; grey for a value without one. */
export function toneOf(value: unknown): Tone {
  return toneByValue.get(String(value).toLowerCase()) ?? 'grey';
}

import type { ReactNode } from 'react';
import './blocks.css';

/** One line drawing on a square view box of `size` units. */
interface Drawing {
  readonly size: number;
  readonly body: ReactNode;
}

/**
 * Every icon of the interface. Each is drawn on its own view box and shown 16 pixels wide with a
 * stroke of a tenth of the box, so the lines look equally heavy whatever box an icon was drawn on.
 */
const drawings = {
  home: {
    size: 18,
    body: (
      <>
        <path d="M2.5 8 9 2.5 15.5 8" />
        <path d="M4.5 6.5v9h9v-9" />
        <path d="M7.5 15.5v-4h3v4" />
      </>
    ),
  },
  monitor: {
    size: 18,
    body: (
      <>
        <rect x="2" y="3" width="14" height="9.5" rx="1.5" />
        <path d="M9 12.5v3M6 15.5h6" />
      </>
    ),
  },
  devices: {
    size: 18,
    body: (
      <>
        <rect x="1.5" y="3" width="10" height="7.5" rx="1.2" />
        <path d="M6.5 10.5v3M4 13.5h5" />
        <rect x="12.5" y="6.5" width="4" height="8.5" rx="1" />
        <path d="M14.5 12.8v.01" />
      </>
    ),
  },
  book: {
    size: 18,
    body: (
      <>
        <rect x="3.5" y="2" width="11" height="14" rx="1.5" />
        <path d="M6.5 2v14" />
        <path d="M9.5 6.5h2.5M9.5 9.5h2.5" />
      </>
    ),
  },
  clock: {
    size: 18,
    body: (
      <>
        <circle cx="9" cy="9" r="6.5" />
        <path d="M9 5.5V9l2.5 1.5" />
      </>
    ),
  },
  bell: {
    size: 18,
    body: (
      <>
        <path d="M5.5 13V8.5a3.5 3.5 0 0 1 7 0V13" />
        <path d="M3.5 13h11M9 3v2M7.6 15.5h2.8" />
      </>
    ),
  },
  settings: {
    size: 18,
    body: (
      <>
        <path d="M3 5h7M13 5h2M3 9h2M8 9h7M3 13h6M12 13h3" />
        <circle cx="11.5" cy="5" r="1.5" />
        <circle cx="6.5" cy="9" r="1.5" />
        <circle cx="10.5" cy="13" r="1.5" />
      </>
    ),
  },
  help: {
    size: 18,
    body: (
      <>
        <circle cx="9" cy="9" r="6.5" />
        <path d="M6.9 7a2.1 2.1 0 1 1 3 1.9c-.6.3-.9.8-.9 1.4v.4" />
        <path d="M9 12.8v.01" />
      </>
    ),
  },
  copy: {
    size: 16,
    body: (
      <>
        <rect x="5.5" y="5.5" width="8.5" height="8.5" rx="1.2" />
        <path d="M10.5 5.5V3.2A1.2 1.2 0 0 0 9.3 2H3.2A1.2 1.2 0 0 0 2 3.2v6.1a1.2 1.2 0 0 0 1.2 1.2h2.3" />
      </>
    ),
  },
  alert: {
    size: 18,
    body: (
      <>
        <path d="M7.7 3.3a1.5 1.5 0 0 1 2.6 0l5.5 9.7a1.5 1.5 0 0 1-1.3 2.2H3.5a1.5 1.5 0 0 1-1.3-2.2z" />
        <path d="M9 7v3.5M9 12.9v.01" />
      </>
    ),
  },
  arrow: {
    size: 18,
    body: <path d="M3 9h12M10 4l5 5-5 5" />,
  },
  check: {
    size: 12,
    body: <path d="M2.5 6.5 5 9l4.5-5.5" />,
  },
  fullscreen: {
    size: 18,
    body: <path d="M2.5 6.5v-4h4M11.5 2.5h4v4M15.5 11.5v4h-4M6.5 15.5h-4v-4" />,
  },
  stats: {
    size: 14,
    body: <path d="M3 11.5v-4M7 11.5v-9M11 11.5v-6" />,
  },
  power: {
    size: 14,
    body: <path d="M7 1.8v5M10.2 3.8a4.6 4.6 0 1 1-6.4 0" />,
  },
  up: {
    size: 16,
    body: <path d="m4 10 4-4 4 4" />,
  },
  down: {
    size: 16,
    body: <path d="m4 6 4 4 4-4" />,
  },
  plus: {
    size: 18,
    body: <path d="M9 3.5v11M3.5 9h11" />,
  },
  search: {
    size: 16,
    body: (
      <>
        <circle cx="7" cy="7" r="4.5" />
        <path d="m10.3 10.3 3.7 3.7" />
      </>
    ),
  },
} satisfies Record<string, Drawing>;

/** The key of one of the interface's icons. */
export type IconName = keyof typeof drawings;

/** A 16-pixel line icon in the current text colour, hidden from assistive technology. */
export function Icon({ name }: { name: IconName }) {
  const { size, body } = drawings[name];
  return (
    <svg
      className="icon"
      width="16"
      height="16"
      viewBox={`0 0 ${String(size)} ${String(size)}`}
      fill="none"
      stroke="currentColor"
      strokeWidth={size / 10}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {body}
    </svg>
  );
}

import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { CellContent } from './CellContent';
import { columnLabel } from './tableRules';

describe('columnLabel', () => {
  it.each([
    ['publicId', 'Corvane ID'],
    ['lastSeenAtUtc', 'Last seen'],
    ['createdAtUtc', 'Created'],
    ['endReason', 'End reason'],
    ['readAtUtc', 'Read'],
    ['name', 'Name'],
    ['userUnread', 'User unread'],
  ])('labels %s as %j', (column, label) => {
    expect(columnLabel(column)).toBe(label);
  });
});

describe('CellContent', () => {
  afterEach(cleanup);

  const when = '2025-03-04T05:06:07Z';

  it.each([
    { column: 'name', value: undefined, text: '-', element: 'span.muted' },
    { column: 'name', value: null, text: '-', element: 'span.muted' },
    { column: 'status', value: '', text: '-', element: 'span.muted' },
    { column: 'status', value: 'Active', text: 'Active', element: '.status-badge--green' },
    { column: 'status', value: 'Expired', text: 'Expired', element: '.status-badge--red' },
    { column: 'publicId', value: '123456789', text: '123 456 789', element: '.machine-text' },
    { column: 'createdAtUtc', value: when, text: new Date(when).toLocaleString() },
    {
      column: 'granted',
      value: 'ScreenView, Mouse, Keyboard, FileTransfer',
      text: 'View, Mouse, Keyboard, Files',
    },
    { column: 'requestedPermissions', value: 'ScreenView, Audio', text: 'View, Audio' },
    { column: 'Granted', value: 'None', text: '-' },
    { column: 'name', value: 'None', text: 'None' },
    { column: 'endReason', value: 'request_timeout', text: 'request timeout' },
    { column: 'name', value: 'request_timeout', text: 'request_timeout' },
    { column: 'sessionsToday', value: 0, text: '0' },
    { column: 'isGuest', value: false, text: 'false' },
  ])('shows $column $value as "$text"', ({ column, value, text, element }) => {
    const { container } = render(<CellContent column={column} value={value} />);
    expect(container.textContent).toBe(text);
    if (element !== undefined) expect(container.querySelector(element)?.textContent).toBe(text);
  });
});

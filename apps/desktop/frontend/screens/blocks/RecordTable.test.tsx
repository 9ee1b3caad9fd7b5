import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen, within } from '@testing-library/react';
import { RecordTable } from './RecordTable';

describe('RecordTable', () => {
  afterEach(cleanup);

  it('says so when there are no rows', () => {
    render(<RecordTable rows={[]} columns={['name']} />);
    expect(screen.getByText('Nothing here yet.')).toBeDefined();
    expect(screen.queryByRole('table')).toBeNull();
  });

  it('labels the columns, leaves the actions header empty and puts the actions last', () => {
    const rows = [
      { id: 'd-1', name: 'Office', publicId: '123456789' },
      { id: 'd-2', name: 'Laptop', publicId: '987654321' },
    ];
    render(
      <RecordTable
        rows={rows}
        columns={['name', 'publicId']}
        rowActions={(row) => <button type="button">{`Remove ${row.name}`}</button>}
      />,
    );

    const headers = screen.getAllByRole('columnheader').map((cell) => cell.textContent);
    expect(headers).toEqual(['Name', 'Corvane ID', '']);
    const lines = screen
      .getAllByRole('row')
      .slice(1)
      .map((row) =>
        within(row)
          .getAllByRole('cell')
          .map((cell) => cell.textContent),
      );
    expect(lines).toEqual([
      ['Office', '123 456 789', 'Remove Office'],
      ['Laptop', '987 654 321', 'Remove Laptop'],
    ]);
  });
});

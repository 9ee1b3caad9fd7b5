import type { ReactNode } from 'react';
import { CellContent } from './CellContent';
import { columnLabel, isBlank } from './tableRules';
import './blocks.css';

/** The props of {@link RecordTable}. */
export interface RecordTableProps<T extends Record<string, unknown>> {
  rows: readonly T[];
  /** The keys shown, in order. */
  columns: readonly string[];
  /** The buttons of one row, in a last cell of their own. */
  rowActions?: (row: T) => ReactNode;
}

/** A row's key: its `id` when it has one, else its place in the list. */
function rowKey(row: Record<string, unknown>, index: number): string | number {
  return isBlank(row.id) ? index : String(row.id);
}

/** Records as a table, one column per key, or a line saying there are none. */
export function RecordTable<T extends Record<string, unknown>>({
  rows,
  columns,
  rowActions,
}: RecordTableProps<T>) {
  if (rows.length === 0) return <p className="record-table__empty muted">Nothing here yet.</p>;
  return (
    <div className="record-table">
      <table className="record-table__table">
        <thead>
          <tr>
            {columns.map((column) => (
              <th key={column} scope="col">
                {columnLabel(column)}
              </th>
            ))}
            {rowActions !== undefined && <th />}
          </tr>
        </thead>
        <tbody>
          {rows.map((row, index) => (
            <tr key={rowKey(row, index)}>
              {columns.map((column) => (
                <td key={column}>
                  <CellContent column={column} value={row[column]} />
                </td>
              ))}
              {rowActions !== undefined && (
                <td className="record-table__actions">{rowActions(row)}</td>
              )}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

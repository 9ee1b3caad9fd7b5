import { useState, type ReactNode } from 'react';
import { apiClient } from '../../services/application';
import type { ListAnswer } from '../../services/records';
import { MessageLine } from './MessageLine';
import { PageHeader } from './PageHeader';
import { RecordTable } from './RecordTable';
import { isBlank } from './tableRules';
import { useActionRunner, type ActionRunner } from './useActionRunner';
import { useDataLoader } from './useDataLoader';
import './blocks.css';

/** The props of {@link ResourceListPage}. */
export interface ResourceListPageProps<T extends Record<string, unknown>> {
  title: string;
  /** The collection's path under the service's interface, possibly with a query already. */
  path: string;
  columns: readonly string[];
  /** The buttons of one row; their actions go through `run`, whose success reloads the page. */
  rowActions?: (row: T, run: ActionRunner['run']) => ReactNode;
}

/** One loaded page of the list; `pageSize` only when the service pages it. */
interface ListPage<T> {
  rows: readonly T[];
  totalCount: number;
  pageSize?: number;
}

/** The address of one page of the collection at `path`. */
function pageAddress(path: string, page: number): string {
  return `${path}${path.includes('?') ? '&' : '?'}page=${String(page)}`;
}

/** The service answers a whole list or one page of a longer one. */
function listPage<T>(answer: ListAnswer<T>): ListPage<T> {
  if ('items' in answer) {
    return { rows: answer.items, totalCount: answer.totalCount, pageSize: answer.pageSize };
  }
  return { rows: answer, totalCount: answer.length };
}

/**
 * Whether the raw value of one of `columns` holds `search`, which is lower-cased already. A blank
 * cell holds no text, so it matches no search.
 */
function matches(row: Record<string, unknown>, columns: readonly string[], search: string) {
  if (search === '') return true;
  return columns.some((column) => {
    const value = row[column];
    return !isBlank(value) && String(value).toLowerCase().includes(search);
  });
}

/**
 * A service collection as a page: a header with the total and "Refresh", a search over the
 * current page's rows, the table, and a pager when the service pages the list.
 */
export function ResourceListPage<T extends Record<string, unknown>>({
  title,
  path,
  columns,
  rowActions,
}: ResourceListPageProps<T>) {
  const [page, setPage] = useState(1);
  const [search, setSearch] = useState('');
  const { data, error, reload } = useDataLoader(
    () => apiClient.get<ListAnswer<T>>(pageAddress(path, page)),
    [path, page],
  );
  const runner = useActionRunner(reload);

  const list = data === undefined ? undefined : listPage(data);
  const wanted = search.trim().toLowerCase();
  const rows = list?.rows.filter((row) => matches(row, columns, wanted)) ?? [];
  // A whole list, or a page record holding every record, needs no pager.
  const pageSize = list?.pageSize;
  const paged = list !== undefined && pageSize !== undefined && list.totalCount > pageSize;

  return (
    <div className="resource-list">
      <PageHeader
        title={title}
        subtitle={list === undefined ? 'Loading...' : `${String(list.totalCount)} in total`}
        actions={
          <button type="button" className="button" onClick={reload}>
            Refresh
          </button>
        }
      />
      <input
        type="search"
        className="field__control resource-list__search"
        placeholder={`Search ${title.toLowerCase()}`}
        aria-label="Search"
        value={search}
        onChange={(event) => {
          setSearch(event.target.value);
        }}
      />
      <MessageLine error={error || runner.error} />
      <div className="resource-list__box">
        {list === undefined && error === '' ? (
          <p className="resource-list__loading muted">Loading...</p>
        ) : (
          <RecordTable
            rows={rows}
            columns={columns}
            {...(rowActions && { rowActions: (row: T) => rowActions(row, runner.run) })}
          />
        )}
      </div>
      {paged && (
        <nav className="resource-list__pager" aria-label="Pages">
          <button
            type="button"
            className="button"
            disabled={page === 1}
            onClick={() => {
              setPage(page - 1);
            }}
          >
            Previous
          </button>
          <span>{`Page ${String(page)} of ${String(Math.ceil(list.totalCount / pageSize))}`}</span>
          <button
            type="button"
            className="button"
            disabled={page * pageSize >= list.totalCount}
            onClick={() => {
              setPage(page + 1);
            }}
          >
            Next
          </button>
        </nav>
      )}
    </div>
  );
}

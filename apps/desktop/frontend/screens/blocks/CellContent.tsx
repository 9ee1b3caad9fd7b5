import { formatDeviceId } from './formatDeviceId';
import { StatusBadge } from './StatusBadge';
import { toneOf } from './statusTone';
import { cellText, isBlank } from './tableRules';
import './blocks.css';

/** One table cell's value as it is shown, by the first rule that fits its column and value. */
export function CellContent({ column, value }: { column: string; value: unknown }) {
  if (isBlank(value)) return <span className="muted">-</span>;
  if (column === 'status') return <StatusBadge tone={toneOf(value)} text={String(value)} />;
  if (column === 'publicId') {
    return <span className="machine-text">{formatDeviceId(String(value))}</span>;
  }
  return cellText(column, value);
}

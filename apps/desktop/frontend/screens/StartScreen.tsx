import { MessageLine } from './blocks/MessageLine';
import { ProductMark } from './blocks/ProductMark';
import './shell.css';

interface StartScreenProps {
  /** The failure of the start; empty while it runs. */
  readonly error: string;
  /** The way out of a failed start, such as "Try again". */
  readonly actionLabel: string;
  readonly onAction: () => void;
}

/** What stands in the window while a start runs ("Starting...") or after it failed. */
export function StartScreen({ error, actionLabel, onAction }: StartScreenProps) {
  return (
    <main className="start-screen" aria-busy={error === ''}>
      <ProductMark size={48} />
      {error === '' ? (
        <p className="start-screen__line">Starting...</p>
      ) : (
        <>
          <MessageLine error={error} />
          <button type="button" className="button button--primary" onClick={onAction}>
            {actionLabel}
          </button>
        </>
      )}
    </main>
  );
}

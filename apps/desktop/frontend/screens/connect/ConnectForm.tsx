import { useId, useState } from 'react';
import { Icon } from '../blocks/Icon';
import { connectQueryTarget } from './connectQuery';
import './connect.css';

/** The props of {@link ConnectForm}. */
export interface ConnectFormProps {
  /** Called with the ID as typed and whether full control is asked for. */
  readonly onConnect: (target: string, control: boolean) => void;
  readonly initialTarget?: string;
  readonly initialControl?: boolean;
}

/**
 * The remote ID to connect to and the mode to connect in. The ID starts as `initialTarget`, or
 * when that is empty as the page address's `connect` query.
 */
export function ConnectForm({
  onConnect,
  initialTarget = '',
  initialControl = false,
}: ConnectFormProps) {
  const fieldId = useId();
  const [target, setTarget] = useState(() =>
    initialTarget === '' ? connectQueryTarget(location.search) : initialTarget,
  );
  const [control, setControl] = useState(initialControl);

  return (
    <form
      className="connect-form"
      aria-label="Connect to a remote device"
      onSubmit={(event) => {
        event.preventDefault();
        onConnect(target, control);
      }}
    >
      <h2 className="small-heading">Remote device</h2>
      <p className="muted">Connect to a remote device</p>
      <label className="field" htmlFor={fieldId}>
        <span className="field__label">Remote ID</span>
      </label>
      <div className="connect-form__row">
        <input
          id={fieldId}
          className="field__control connect-form__id"
          type="text"
          inputMode="numeric"
          autoComplete="off"
          placeholder="Enter remote ID"
          required
          value={target}
          onChange={(event) => {
            setTarget(event.currentTarget.value);
          }}
        />
        <button type="submit" className="button button--primary">
          Connect
          <Icon name="arrow" />
        </button>
      </div>
      <p className="connect-form__caption" id={`${fieldId}-mode`}>
        Connection mode
      </p>
      <div className="connect-form__modes" role="group" aria-labelledby={`${fieldId}-mode`}>
        {[
          { label: 'View only', on: false },
          { label: 'Full control', on: true },
        ].map(({ label, on }) => (
          <button
            key={label}
            type="button"
            className="connect-form__mode"
            aria-pressed={control === on}
            onClick={() => {
              setControl(on);
            }}
          >
            {label}
          </button>
        ))}
      </div>
    </form>
  );
}

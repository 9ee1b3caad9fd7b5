import { useRef, type ChangeEvent } from 'react';
import type { FileChannel } from './fileChannel';

/** The props of {@link SendFileButton}. */
export interface SendFileButtonProps {
  channel: FileChannel;
}

/** A button that lets the user pick one file and offers it over `channel`. */
export function SendFileButton({ channel }: SendFileButtonProps) {
  const picker = useRef<HTMLInputElement>(null);
  const chosen = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.currentTarget.files?.[0];
    if (file !== undefined) channel.send(file);
    // Without this, picking the same file again would not count as a change.
    event.currentTarget.value = '';
  };
  return (
    <>
      <button type="button" className="button" onClick={() => picker.current?.click()}>
        Send file
      </button>
      <input ref={picker} type="file" aria-label="File to send" hidden onChange={chosen} />
    </>
  );
}

import './blocks.css';

/** The props of {@link MessageLine}. */
export interface MessageLineProps {
  error?: string;
  ok?: string;
}

/** One line of feedback: the error when there is one, else the ok text, else nothing. */
export function MessageLine({ error, ok }: MessageLineProps) {
  if (error) {
    return (
      <p role="alert" className="message-line message-line--error">
        {error}
      </p>
    );
  }
  if (ok) {
    return (
      <p role="status" className="message-line message-line--ok">
        {ok}
      </p>
    );
  }
  return null;
}

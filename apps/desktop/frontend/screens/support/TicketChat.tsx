import { useCallback, useEffect, useRef, useState } from 'react';
import { apiClient } from '../../services/application';
import type { TicketMessage } from '../../services/records';
import { support } from '../../services/resources';
import { MessageLine } from '../blocks/MessageLine';
import { useActionRunner } from '../blocks/useActionRunner';
import { useDataLoader } from '../blocks/useDataLoader';
import { AttachedPicture } from './AttachedPicture';
import { chatTime } from './chatTime';
import './ticketChat.css';

/** The conversation is read this often while it is open, so replies turn up on their own. */
const ticketPollMs = 4000;

/** The longest reply the service takes. */
const replyMaxLength = 4000;

/** The props of {@link TicketChat}. */
export interface TicketChatProps {
  readonly ticketId: string;
}

/**
 * One conversation with the support team: its messages, the user's on the right and the team's
 * on the left, above the row to write a reply. It is read at once and every 4 s; a failed read
 * says so and keeps the messages shown. Whenever the count of messages changes the thread
 * scrolls to its end. A reply is sent as typed; once it has gone the field empties and the
 * conversation is read again, and a failure keeps the text in the field.
 */
export function TicketChat({ ticketId }: TicketChatProps) {
  const {
    data: ticket,
    error: readError,
    reload,
  } = useDataLoader(() => support.ticket(apiClient, ticketId), [ticketId]);
  const [draft, setDraft] = useState('');
  const sent = useCallback(() => {
    setDraft('');
    reload();
  }, [reload]);
  const { run, error: sendError, busy } = useActionRunner(sent);

  useEffect(() => {
    const timer = setInterval(reload, ticketPollMs);
    return () => {
      clearInterval(timer);
    };
  }, [reload]);

  const messages = ticket?.messages ?? [];
  const end = useRef<HTMLDivElement>(null);
  useEffect(() => {
    end.current?.scrollIntoView({ block: 'end' });
  }, [messages.length]);

  return (
    <div className="ticket-chat">
      <div className="ticket-chat__thread" role="region" aria-label="Messages" tabIndex={0}>
        <ol className="ticket-chat__messages">
          {messages.map((message) => (
            <ChatBubble key={message.id} message={message} />
          ))}
        </ol>
        <div ref={end} />
      </div>
      <div className="ticket-chat__foot">
        <MessageLine error={sendError || readError} />
        <form
          className="ticket-chat__compose"
          onSubmit={(event) => {
            event.preventDefault();
            void run(() => support.reply(apiClient, ticketId, draft));
          }}
        >
          <label className="field ticket-chat__field">
            <span className="field__label visually-hidden">Message</span>
            <textarea
              className="field__control ticket-chat__draft"
              rows={2}
              placeholder="Write a message…"
              maxLength={replyMaxLength}
              value={draft}
              onChange={(event) => {
                setDraft(event.target.value);
              }}
            />
          </label>
          <button
            type="submit"
            className="button button--primary"
            disabled={busy || draft.trim() === ''}
          >
            Send
          </button>
        </form>
      </div>
    </div>
  );
}

interface ChatBubbleProps {
  readonly message: TicketMessage;
}

/** One message: who wrote it and when, its text with its line breaks, and its picture if any. */
function ChatBubble({ message }: ChatBubbleProps) {
  const { fromStaff, createdAtUtc, body, attachmentId } = message;
  return (
    <li className={`ticket-chat__bubble ticket-chat__bubble--${fromStaff ? 'staff' : 'own'}`}>
      <p className="ticket-chat__byline">
        {fromStaff ? 'Support team' : 'You'} · {chatTime(createdAtUtc)}
      </p>
      <p className="ticket-chat__body">{body}</p>
      {attachmentId !== null && <AttachedPicture attachmentId={attachmentId} />}
    </li>
  );
}

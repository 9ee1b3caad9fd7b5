import { useEffect, useRef } from 'react';
import type { TicketSummary } from '../../services/records';
import { StatusBadge } from '../blocks/StatusBadge';
import type { SupportDesk, SupportDeskState } from './supportDesk';
import { TicketChat } from './TicketChat';

interface SupportPanelProps {
  readonly desk: SupportDesk;
  readonly state: SupportDeskState;
}

/**
 * The sheet at the window's right edge: the list of conversations with the way to report, or one
 * conversation. Focus moves into it when it opens; Escape closes it.
 */
export function SupportPanel({ desk, state }: SupportPanelProps) {
  const { openTicket, tickets } = state;
  // The button pressed to get here is gone, so focus starts over in the panel.
  const panel = useRef<HTMLElement>(null);
  useEffect(() => {
    panel.current?.focus();
  }, [openTicket]);

  return (
    <section
      ref={panel}
      className="support-panel"
      role="dialog"
      aria-label="Support chat"
      tabIndex={-1}
      onKeyDown={(event) => {
        if (event.key === 'Escape') desk.closePanel();
      }}
    >
      <div className="support-panel__head">
        {openTicket === null ? (
          <h2>Support</h2>
        ) : (
          <>
            <button type="button" className="button button--text" onClick={desk.leaveTicket}>
              ← All
            </button>
            <h2 className="support-panel__subject">{openTicket.subject}</h2>
          </>
        )}
        <button type="button" className="button" onClick={desk.closePanel}>
          Close
        </button>
      </div>
      {openTicket === null ? (
        <div className="support-panel__list">
          <button
            type="button"
            className="button button--primary"
            onClick={() => void desk.report()}
          >
            🐞 Report an issue or idea
          </button>
          <TicketList tickets={tickets} open={desk.openTicket} />
        </div>
      ) : (
        // A conversation of its own for each ticket: nothing of one is shown in another.
        <TicketChat key={openTicket.id} ticketId={openTicket.id} />
      )}
    </section>
  );
}

interface TicketListProps {
  readonly tickets: readonly TicketSummary[];
  readonly open: (ticket: TicketSummary) => void;
}

function TicketList({ tickets, open }: TicketListProps) {
  if (tickets.length === 0) return <p className="muted">No conversations yet.</p>;
  return (
    <ul className="support-tickets">
      {tickets.map((ticket) => (
        <li key={ticket.id}>
          <button
            type="button"
            className="support-ticket"
            onClick={() => {
              open(ticket);
            }}
          >
            <span className="support-ticket__title">
              <strong>{ticket.subject}</strong>
              {ticket.userUnread && <StatusBadge tone="brand" text="New" />}
            </span>
            <span className="support-ticket__line">
              {ticket.type} · {ticket.status}
            </span>
          </button>
        </li>
      ))}
    </ul>
  );
}

import { ObservedState } from '../../services/observedState';
import type { TicketSummary } from '../../services/records';

/** The conversations are read this often while the support button is on screen. */
export const ticketListPollMs = 15_000;
/** A report waits this long after closing the panel, so the panel has left the screen. */
export const panelLeaveMs = 150;

/** A report being written: the screenshot taken for it, or null when none could be taken. */
export interface ReportInProgress {
  readonly screenshot: string | null;
}

export interface SupportDeskState {
  readonly panelOpen: boolean;
  /** The user's conversations as the last good read found them. */
  readonly tickets: readonly TicketSummary[];
  /** The conversation the panel shows; null for the list. */
  readonly openTicket: TicketSummary | null;
  readonly report: ReportInProgress | null;
  /** True while the screenshot for a report is being taken. */
  readonly capturing: boolean;
}

/** What the desk works with. */
export interface SupportDeskServices {
  readonly readTickets: () => Promise<readonly TicketSummary[]>;
  /** Takes a screenshot of the window as a data address; nothing when it cannot. */
  readonly capture: () => Promise<string | undefined>;
}

const initial: SupportDeskState = {
  panelOpen: false,
  tickets: [],
  openTicket: null,
  report: null,
  capturing: false,
};

/** How many conversations hold replies the user has not seen. */
export function unreadCount(tickets: readonly TicketSummary[]): number {
  return tickets.filter((ticket) => ticket.userUnread).length;
}

/** The support button's accessible name, which tells the count of unseen replies. */
export function supportButtonName(unread: number): string {
  return unread > 0 ? `Support chat, ${String(unread)} new replies` : 'Support chat';
}

const pause = (ms: number) =>
  new Promise<void>((resolve) => {
    setTimeout(resolve, ms);
  });

/**
 * The support button, its panel and the report in progress. The conversations are read at once,
 * every 15 s and whenever the user comes back to the list; a failed read keeps the last list and
 * says nothing, since the button works without it.
 */
export class SupportDesk extends ObservedState<SupportDeskState> {
  readonly #services: SupportDeskServices;
  /** Counts reads, so only the newest one started is applied. */
  #reads = 0;
  /** False once the desk has left the screen: nothing it started changes it after that. */
  #running = false;

  constructor(services: SupportDeskServices) {
    super(initial);
    this.#services = services;
  }

  /** Reads the conversations now and every 15 s; answers the function that stops. */
  start(): () => void {
    this.#running = true;
    this.#readTickets();
    const timer = setInterval(() => {
      this.#readTickets();
    }, ticketListPollMs);
    return () => {
      this.#running = false;
      clearInterval(timer);
    };
  }

  readonly openPanel = (): void => {
    this.#update({ panelOpen: true, openTicket: null });
    this.#readTickets();
  };

  readonly closePanel = (): void => {
    this.#update({ panelOpen: false, openTicket: null });
  };

  readonly openTicket = (ticket: TicketSummary): void => {
    this.#update({ openTicket: ticket });
  };

  /** Back from a conversation to the list, read afresh. */
  readonly leaveTicket = (): void => {
    this.#update({ openTicket: null });
    this.#readTickets();
  };

  /** Closes the panel, takes a screenshot once it has left the screen, and starts a report with it. */
  readonly report = async (): Promise<void> => {
    if (this.snapshot().capturing || this.snapshot().report !== null) return;
    this.#update({ capturing: true, panelOpen: false, openTicket: null });
    await pause(panelLeaveMs);
    const screenshot = this.#running ? await this.#services.capture() : undefined;
    this.#update({ capturing: false, report: { screenshot: screenshot ?? null } });
  };

  /** Ends the report, sent or not, and reads the list, which may hold it now. */
  readonly closeReport = (): void => {
    this.#update({ report: null });
    this.#readTickets();
  };

  #readTickets(): void {
    const read = ++this.#reads;
    this.#services.readTickets().then(
      (tickets) => {
        if (read === this.#reads) this.#update({ tickets });
      },
      () => undefined,
    );
  }

  #update(change: Partial<SupportDeskState>): void {
    if (this.#running) this.replace({ ...this.snapshot(), ...change });
  }
}

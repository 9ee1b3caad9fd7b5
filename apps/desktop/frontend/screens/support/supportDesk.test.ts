import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TicketSummary } from '../../services/records';
import { deferred } from '../../session/fakePeerLink';
import {
  panelLeaveMs,
  SupportDesk,
  supportButtonName,
  ticketListPollMs,
  unreadCount,
  type SupportDeskServices,
} from './supportDesk';

const ticket = (id: string, userUnread = false): TicketSummary => ({
  id,
  subject: `Subject ${id}`,
  type: 'bug',
  status: 'open',
  userUnread,
});

/** Lets every answer already given arrive. */
const answered = () => vi.advanceTimersByTimeAsync(0);

describe('unread replies', () => {
  it.each<[string, TicketSummary[], number, string]>([
    ['no conversations', [], 0, 'Support chat'],
    ['none unread', [ticket('a'), ticket('b')], 0, 'Support chat'],
    ['one unread', [ticket('a', true), ticket('b')], 1, 'Support chat, 1 new replies'],
    ['two unread', [ticket('a', true), ticket('b', true)], 2, 'Support chat, 2 new replies'],
  ])('%s', (_, tickets, count, name) => {
    expect(unreadCount(tickets)).toBe(count);
    expect(supportButtonName(unreadCount(tickets))).toBe(name);
  });
});

describe('SupportDesk', () => {
  let readTickets: ReturnType<typeof vi.fn<SupportDeskServices['readTickets']>>;
  let capture: ReturnType<typeof vi.fn<SupportDeskServices['capture']>>;
  let desk: SupportDesk;
  let stop: () => void;

  beforeEach(() => {
    vi.useFakeTimers();
    readTickets = vi.fn<SupportDeskServices['readTickets']>().mockResolvedValue([ticket('a')]);
    capture = vi
      .fn<SupportDeskServices['capture']>()
      .mockResolvedValue('data:image/jpeg;base64,AA');
    desk = new SupportDesk({ readTickets, capture });
    stop = desk.start();
  });

  afterEach(() => {
    stop();
    vi.useRealTimers();
  });

  it('reads the conversations at once and every 15 s, and no longer once stopped', async () => {
    await answered();
    expect(readTickets).toHaveBeenCalledTimes(1);
    expect(desk.snapshot().tickets).toEqual([ticket('a')]);

    readTickets.mockResolvedValue([ticket('a', true)]);
    await vi.advanceTimersByTimeAsync(ticketListPollMs - 1);
    expect(readTickets).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(readTickets).toHaveBeenCalledTimes(2);
    expect(desk.snapshot().tickets).toEqual([ticket('a', true)]);

    stop();
    await vi.advanceTimersByTimeAsync(3 * ticketListPollMs);
    expect(readTickets).toHaveBeenCalledTimes(2);
  });

  it.each<[string, (desk: SupportDesk) => void]>([
    [
      'the panel is opened',
      (it) => {
        it.openPanel();
      },
    ],
    [
      'a conversation is left',
      (it) => {
        it.openTicket(ticket('a'));
        it.leaveTicket();
      },
    ],
    [
      'the report is closed',
      (it) => {
        it.closeReport();
      },
    ],
  ])('reads the conversations again when %s', async (_, act) => {
    await answered();
    act(desk);
    expect(readTickets).toHaveBeenCalledTimes(2);
  });

  it('keeps the last list when a read fails', async () => {
    await answered();
    readTickets.mockRejectedValue(new Error('The service cannot be reached.'));
    desk.openPanel();
    await answered();
    expect(desk.snapshot().tickets).toEqual([ticket('a')]);
  });

  it('applies only the newest read when answers arrive out of order', async () => {
    await answered();
    const older = deferred<TicketSummary[]>();
    const newer = deferred<TicketSummary[]>();
    readTickets.mockReturnValueOnce(older.promise).mockReturnValueOnce(newer.promise);
    desk.openPanel();
    desk.openPanel();
    newer.resolve([ticket('new')]);
    older.resolve([ticket('old')]);
    await answered();
    expect(desk.snapshot().tickets).toEqual([ticket('new')]);
  });

  it('opens a conversation and goes back to the list; closing the panel forgets it', () => {
    desk.openPanel();
    desk.openTicket(ticket('b'));
    expect(desk.snapshot()).toMatchObject({ panelOpen: true, openTicket: ticket('b') });
    desk.leaveTicket();
    expect(desk.snapshot().openTicket).toBeNull();
    desk.openTicket(ticket('b'));
    desk.closePanel();
    expect(desk.snapshot()).toMatchObject({ panelOpen: false, openTicket: null });
  });

  it('closes the panel and waits for it to leave the screen before taking the screenshot', async () => {
    desk.openPanel();
    const reporting = desk.report();
    expect(desk.snapshot()).toMatchObject({ capturing: true, panelOpen: false, report: null });
    await vi.advanceTimersByTimeAsync(panelLeaveMs - 1);
    expect(capture).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await reporting;
    expect(capture).toHaveBeenCalledTimes(1);
    expect(desk.snapshot()).toMatchObject({
      capturing: false,
      report: { screenshot: 'data:image/jpeg;base64,AA' },
    });
  });

  it('starts the report without a picture when none could be taken', async () => {
    capture.mockResolvedValue(undefined);
    const reporting = desk.report();
    await vi.advanceTimersByTimeAsync(panelLeaveMs);
    await reporting;
    expect(desk.snapshot()).toMatchObject({ capturing: false, report: { screenshot: null } });
  });

  it('takes one screenshot however often the report is asked for', async () => {
    const reports = [desk.report(), desk.report()];
    await vi.advanceTimersByTimeAsync(panelLeaveMs);
    await Promise.all(reports);
    await desk.report();
    expect(capture).toHaveBeenCalledTimes(1);
  });

  it('neither takes a screenshot nor opens a report once it has left the screen', async () => {
    const reporting = desk.report();
    stop();
    await vi.advanceTimersByTimeAsync(panelLeaveMs);
    await reporting;
    expect(capture).not.toHaveBeenCalled();
    expect(desk.snapshot().report).toBeNull();
  });
});

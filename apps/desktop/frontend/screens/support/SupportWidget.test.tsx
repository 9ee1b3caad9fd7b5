import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../../services/application';
import type { TicketSummary } from '../../services/records';
import { panelLeaveMs } from './supportDesk';
import { SupportWidget } from './SupportWidget';

const captureScreenshot = vi.hoisted(() => vi.fn<() => Promise<string | undefined>>());
vi.mock('../../services/captureScreenshot', () => ({ captureScreenshot }));
vi.mock('./TicketChat', () => ({
  TicketChat: ({ ticketId }: { ticketId: string }) => <p>Conversation {ticketId}</p>,
}));
vi.mock('./ReportDialog', () => ({
  ReportDialog: ({ screenshot, onClose }: { screenshot: string | null; onClose: () => void }) => (
    <div role="dialog" aria-label="Report an issue">
      <p>Picture {String(screenshot)}</p>
      <button type="button" onClick={onClose}>
        Close report
      </button>
    </div>
  ),
}));

const ticket = (id: string, subject: string, userUnread: boolean): TicketSummary => ({
  id,
  subject,
  type: 'bug',
  status: 'open',
  userUnread,
});
const sound = ticket('t1', 'Sound stutters', true);
const mouse = ticket('t2', 'Mouse jumps', true);
const keyboard = ticket('t3', 'A keyboard shortcut', false);

/** Lets every answer already given arrive, and `ms` pass. */
const pass = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));

let tickets: TicketSummary[];
let reads: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.useFakeTimers();
  captureScreenshot.mockReset();
  tickets = [sound, mouse, keyboard];
  reads = vi.spyOn(apiClient, 'get').mockImplementation(() => Promise.resolve(tickets));
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

async function draw() {
  const { container } = render(<SupportWidget />);
  await pass();
  return container;
}

const supportButton = () => screen.getByRole('button', { name: /^Support chat/ });
const panel = () => screen.getByRole('dialog', { name: 'Support chat' });

async function openPanel() {
  fireEvent.click(supportButton());
  await pass();
}

describe('SupportWidget', () => {
  it.each<[string, TicketSummary[], string, string]>([
    ['no replies', [keyboard], 'Support chat', '💬Support'],
    [
      'replies in two conversations',
      [sound, mouse, keyboard],
      'Support chat, 2 new replies',
      '💬Support2',
    ],
  ])('tells of %s on the button', async (_, listed, name, text) => {
    tickets = listed;
    await draw();
    expect(supportButton().getAttribute('aria-label')).toBe(name);
    expect(supportButton().textContent).toBe(text);
  });

  it('is left out of every screenshot, whatever it shows', async () => {
    captureScreenshot.mockResolvedValue(undefined);
    const container = await draw();
    const widget = container.firstElementChild;
    expect(widget?.hasAttribute('data-no-capture')).toBe(true);
    expect(widget?.contains(supportButton())).toBe(true);
    await openPanel();
    expect(widget?.contains(panel())).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: '🐞 Report an issue or idea' }));
    await pass(panelLeaveMs);
    expect(widget?.contains(screen.getByRole('dialog', { name: 'Report an issue' }))).toBe(true);
  });

  it('opens the panel with the conversations read afresh, in place of the button', async () => {
    await draw();
    tickets = [sound, keyboard];
    await openPanel();
    expect(reads).toHaveBeenCalledTimes(2);
    expect(screen.queryByRole('button', { name: /^Support chat/ })).toBeNull();
    expect(within(panel()).getByRole('heading').textContent).toBe('Support');
    const rows = within(panel()).getAllByRole('listitem');
    expect(rows.map((row) => row.textContent)).toEqual([
      'Sound stuttersNewbug · open',
      'A keyboard shortcutbug · open',
    ]);

    expect(document.activeElement).toBe(panel());

    fireEvent.click(within(panel()).getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(supportButton().getAttribute('aria-label')).toBe('Support chat, 1 new replies');
    expect(document.activeElement).toBe(supportButton());
  });

  it('says when there is no conversation yet', async () => {
    tickets = [];
    await draw();
    await openPanel();
    expect(within(panel()).getByText('No conversations yet.')).toBeTruthy();
  });

  it('opens a conversation of its own for each ticket, and goes back to the list', async () => {
    await draw();
    await openPanel();
    fireEvent.click(within(panel()).getByRole('button', { name: /^Mouse jumps/ }));
    expect(within(panel()).getByRole('heading').textContent).toBe('Mouse jumps');
    expect(within(panel()).getByText('Conversation t2')).toBeTruthy();
    expect(within(panel()).queryByRole('button', { name: /Report/ })).toBeNull();

    fireEvent.click(within(panel()).getByRole('button', { name: '← All' }));
    await pass();
    expect(reads).toHaveBeenCalledTimes(3);
    expect(within(panel()).getByRole('heading').textContent).toBe('Support');
  });

  it('closes the panel with Escape', async () => {
    await draw();
    await openPanel();
    fireEvent.keyDown(panel(), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('takes the screenshot once the panel is gone, then opens the report with it', async () => {
    let give: (shot: string | undefined) => void = () => undefined;
    captureScreenshot.mockReturnValue(
      new Promise((resolve) => {
        give = resolve;
      }),
    );
    await draw();
    await openPanel();
    fireEvent.click(within(panel()).getByRole('button', { name: '🐞 Report an issue or idea' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(supportButton().textContent).toBe('💬Capturing…2');
    await pass(panelLeaveMs - 1);
    expect(captureScreenshot).not.toHaveBeenCalled();
    await pass(1);
    expect(captureScreenshot).toHaveBeenCalledTimes(1);

    give('data:image/jpeg;base64,SHOT');
    await pass();
    expect(screen.getByText('Picture data:image/jpeg;base64,SHOT')).toBeTruthy();
    expect(screen.queryByRole('button', { name: /^Support chat/ })).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Close report' }));
    await pass();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(supportButton().textContent).toBe('💬Support2');
    expect(reads).toHaveBeenCalledTimes(3);
  });

  it('reads the conversations every 15 s', async () => {
    tickets = [keyboard];
    await draw();
    tickets = [sound, keyboard];
    await pass(15_000);
    expect(supportButton().getAttribute('aria-label')).toBe('Support chat, 1 new replies');
  });
});

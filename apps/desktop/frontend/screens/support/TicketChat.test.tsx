import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../../services/application';
import type { Ticket, TicketMessage } from '../../services/records';
import { TicketChat } from './TicketChat';

// Each time is built in this computer's zone, so the texts below hold wherever the tests run.
const question: TicketMessage = {
  id: 'm1',
  fromStaff: false,
  author: 'Asha Rao',
  createdAtUtc: new Date(2027, 0, 3, 14, 5).toISOString(),
  body: 'The screen stays black.\n\nIt began on Monday.',
  attachmentId: null,
};
const answer: TicketMessage = {
  id: 'm2',
  fromStaff: true,
  author: 'Ben Okafor',
  createdAtUtc: new Date(2027, 0, 3, 15, 40).toISOString(),
  body: 'Which version do you use?',
  attachmentId: null,
};
const followUp: TicketMessage = {
  id: 'm3',
  fromStaff: false,
  author: 'Asha Rao',
  createdAtUtc: new Date(2027, 0, 4, 9, 0).toISOString(),
  body: 'The newest one.',
  attachmentId: null,
};
const screenshot: TicketMessage = { ...question, id: 'm4', attachmentId: 'a 1' };

const ticketPath = '/support/tickets/t%201';
const ticket = (...messages: TicketMessage[]): Ticket => ({ messages });

/** The service with `answers` as the ticket of each read in turn, the last one kept after. */
function serve(...answers: (Ticket | Error)[]) {
  const reads = [...answers];
  return vi.spyOn(apiClient, 'get').mockImplementation((path) => {
    if (path !== ticketPath) return Promise.reject(new Error(`unexpected read of ${path}`));
    const next = reads.length > 1 ? reads.shift() : reads[0];
    return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
  });
}

/** Lets `ms` pass on the fake clock, and every answer given meanwhile arrive. */
const pass = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));

async function drawChat() {
  const view = render(<TicketChat ticketId="t 1" />);
  await pass();
  return view;
}

const bubbles = () =>
  within(screen.getByRole('region', { name: 'Messages' })).queryAllByRole('listitem');
const bubbleTexts = () => bubbles().map((bubble) => bubble.textContent);
const field = () => screen.getByRole<HTMLTextAreaElement>('textbox', { name: 'Message' });
const sendButton = () => screen.getByRole<HTMLButtonElement>('button', { name: 'Send' });
const alertText = () => screen.queryByRole('alert')?.textContent;

function type(text: string) {
  fireEvent.change(field(), { target: { value: text } });
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the thread', () => {
  it.each([
    ['the user’s own', question, 'You · 03 Jan, 14:05', 'own'],
    ['the support team’s', answer, 'Support team · 03 Jan, 15:40', 'staff'],
  ])(
    'shows %s message under its writer and time, on its side',
    async (_case, message, line, side) => {
      serve(ticket(message));
      await drawChat();

      const [bubble] = bubbles();
      expect(bubbles()).toHaveLength(1);
      expect(bubble?.textContent).toBe(`${line}${message.body}`);
      expect(bubble?.className).toBe(`ticket-chat__bubble ticket-chat__bubble--${side}`);
    },
  );

  it('lists the messages in order, each body with its line breaks as written', async () => {
    serve(ticket(question, answer));
    await drawChat();

    expect(bubbleTexts()).toEqual([
      'You · 03 Jan, 14:05The screen stays black.\n\nIt began on Monday.',
      'Support team · 03 Jan, 15:40Which version do you use?',
    ]);
    expect(screen.getByText(/^The screen stays black/).textContent).toBe(question.body);
  });

  it('is read every 4 s and shows a new reply, until the view goes away', async () => {
    const get = serve(ticket(question), ticket(question, answer));
    const view = await drawChat();
    expect(get).toHaveBeenCalledTimes(1);

    await pass(3999);
    expect(get).toHaveBeenCalledTimes(1);
    await pass(1);
    expect(get).toHaveBeenCalledTimes(2);
    expect(bubbleTexts()).toHaveLength(2);
    await pass(4000);
    expect(get).toHaveBeenCalledTimes(3);

    view.unmount();
    await pass(12_000);
    expect(get).toHaveBeenCalledTimes(3);
  });

  it('shows a failed read and keeps the messages, until a read succeeds again', async () => {
    serve(ticket(question), new Error('Service unavailable.'), ticket(question, answer));
    await drawChat();

    await pass(4000);
    expect(alertText()).toBe('Service unavailable.');
    expect(bubbleTexts()).toHaveLength(1);

    await pass(4000);
    expect(alertText()).toBeUndefined();
    expect(bubbleTexts()).toHaveLength(2);
  });

  it('scrolls to its end whenever the count of messages changes, and only then', async () => {
    const scroll = vi.spyOn(Element.prototype, 'scrollIntoView');
    serve(ticket(question), ticket(question), ticket(question, answer));
    await drawChat();
    const scrolls = scroll.mock.calls.length;
    expect(scrolls).toBeGreaterThan(0);
    const thread = screen.getByRole('region', { name: 'Messages' });
    expect(scroll.mock.contexts.at(-1)).toBe(thread.lastElementChild);

    await pass(4000);
    expect(scroll).toHaveBeenCalledTimes(scrolls);
    await pass(4000);
    expect(scroll).toHaveBeenCalledTimes(scrolls + 1);
    expect(scroll.mock.contexts.at(-1)).toBe(thread.lastElementChild);
  });
});

describe('the attached picture', () => {
  const address = 'blob:corvane/picture';

  function spyOnAddresses() {
    return {
      create: vi.spyOn(URL, 'createObjectURL').mockReturnValue(address),
      revoke: vi.spyOn(URL, 'revokeObjectURL').mockReturnValue(undefined),
    };
  }

  it('is shown once downloaded, opens in a new window, and lets its address go with the view', async () => {
    const picture = new Blob(['jpeg'], { type: 'image/jpeg' });
    const download = vi.spyOn(apiClient, 'download').mockResolvedValue(picture);
    const { create, revoke } = spyOnAddresses();
    serve(ticket(screenshot));
    const view = await drawChat();

    expect(download.mock.calls).toEqual([['/support/attachments/a%201']]);
    expect(create.mock.calls).toEqual([[picture]]);
    const image = screen.getByRole('img', { name: 'Attached screenshot' });
    expect(image.getAttribute('src')).toBe(address);
    const link = screen.getByRole('link', { name: /^Attached screenshot/ });
    expect(link.getAttribute('href')).toBe(address);
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')?.split(' ').sort()).toEqual(['noopener', 'noreferrer']);

    await pass(4000);
    expect(download).toHaveBeenCalledTimes(1);
    expect(revoke).not.toHaveBeenCalled();

    view.unmount();
    expect(revoke.mock.calls).toEqual([[address]]);
  });

  it('makes no address when the download finishes after the view has gone', async () => {
    let arrive: (picture: Blob) => void = () => undefined;
    vi.spyOn(apiClient, 'download').mockReturnValue(
      new Promise((resolve) => {
        arrive = resolve;
      }),
    );
    const { create, revoke } = spyOnAddresses();
    serve(ticket(screenshot));
    const view = await drawChat();

    view.unmount();
    arrive(new Blob(['jpeg']));
    await pass();

    expect(create).not.toHaveBeenCalled();
    expect(revoke).not.toHaveBeenCalled();
  });

  it('shows nothing when the download fails, and the message still shows', async () => {
    vi.spyOn(apiClient, 'download').mockRejectedValue(new Error('Download failed (404).'));
    const { create } = spyOnAddresses();
    serve(ticket(screenshot));
    await drawChat();

    expect(screen.queryByRole('img')).toBeNull();
    expect(screen.queryByRole('link')).toBeNull();
    expect(alertText()).toBeUndefined();
    expect(bubbleTexts()).toEqual([`You · 03 Jan, 14:05${screenshot.body}`]);
    expect(create).not.toHaveBeenCalled();
  });
});

describe('writing a reply', () => {
  it('offers a labelled field of at most 4000 characters', async () => {
    serve(ticket(question));
    await drawChat();

    expect(field().placeholder).toBe('Write a message…');
    expect(field().maxLength).toBe(4000);
  });

  it.each([
    { holding: 'nothing', text: '', disabled: true },
    { holding: 'only white space', text: ' \n\t ', disabled: true },
    { holding: 'text', text: ' ok ', disabled: false },
  ])('with $holding in the field, Send is disabled: $disabled', async ({ text, disabled }) => {
    serve(ticket(question));
    await drawChat();
    type(text);
    expect(sendButton().disabled).toBe(disabled);
  });

  it('sends the text as typed, then empties the field and reads the conversation again', async () => {
    const typed = '  It is version 2.1.\nOn Windows. ';
    const get = serve(ticket(question, answer), ticket(question, answer, followUp));
    let delivered: () => void = () => undefined;
    const post = vi.spyOn(apiClient, 'post').mockReturnValue(
      new Promise((resolve) => {
        delivered = () => {
          resolve(undefined);
        };
      }),
    );
    await drawChat();

    type(typed);
    fireEvent.click(sendButton());
    await pass();
    expect(post.mock.calls).toEqual([[`${ticketPath}/messages`, { body: typed }]]);
    expect(sendButton().disabled).toBe(true);

    delivered();
    await pass();
    expect(field().value).toBe('');
    expect(get).toHaveBeenCalledTimes(2);
    expect(bubbleTexts()).toHaveLength(3);
    expect(alertText()).toBeUndefined();
  });

  it('shows a failed send and keeps the text in the field', async () => {
    const get = serve(ticket(question));
    vi.spyOn(apiClient, 'post').mockRejectedValue(new Error('This conversation is closed.'));
    await drawChat();

    type('Any news?');
    fireEvent.click(sendButton());
    await pass();

    expect(alertText()).toBe('This conversation is closed.');
    expect(field().value).toBe('Any news?');
    expect(sendButton().disabled).toBe(false);
    expect(get).toHaveBeenCalledTimes(1);
  });
});

import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../services/apiClient';
import { apiClient, appStore } from '../../services/application';
import type {
  Contact,
  Device,
  PageRecord,
  RecentDevice,
  Session,
  User,
} from '../../services/records';
import { localDateTime } from '../blocks/tableRules';
import { HomePage } from './HomePage';
import { settle } from '../settle';

// Whether the page runs in the desktop shell is read once as the interface loads; here a test
// chooses it.
const where = vi.hoisted(() => ({ isShell: false }));
vi.mock('../../services/application', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../services/application')>()),
  get isShell() {
    return where.isShell;
  },
}));

const account: User = {
  id: 'u1',
  email: 'asha@example.test',
  displayName: 'Asha Maria Rao',
  isGuest: false,
  mfaEnabled: false,
};
const guest: User = { ...account, email: '', displayName: 'Guest 4821', isGuest: true };

const device: Device = {
  id: 'd1',
  publicId: '123456789',
  name: 'ASHA-LAPTOP',
  platform: 'linux',
  lastSeenAtUtc: '2026-05-04T09:00:00Z',
};

const recentDevice: RecentDevice = {
  publicId: '555666777',
  name: 'Reception desk',
  lastAtUtc: '2026-05-03T14:20:00Z',
};

const contact = (index: number): Contact => ({
  id: `c${String(index)}`,
  name: `Saved ${String(index)}`,
  devicePublicId: `${String(index).repeat(3)}000111`,
});

const session: Session = {
  id: 's1',
  status: 'Ended',
  endReason: 'ended_by_owner',
  requested: 'ScreenView, FileTransfer, Audio, Recording',
  granted: 'ScreenView, FileTransfer',
  createdAtUtc: '2026-05-04T08:59:50Z',
  startedAtUtc: '2026-05-04T09:00:00Z',
  endedAtUtc: '2026-05-04T09:12:34Z',
  mustEndAtUtc: null,
  devicePublicId: '555666777',
  viewerUserId: 'u1',
  viewerPublicId: '123456789',
  viewerDeviceName: 'ASHA-LAPTOP',
  displayName: 'Asha Maria Rao',
  email: 'asha@example.test',
  isGuest: false,
};

const pageOf = (items: readonly Session[]): PageRecord<Session> => ({
  items,
  totalCount: items.length,
  pageSize: 5,
});

const recentDevicesPath = '/sessions/recent-devices';
const contactsPath = '/contacts';
const sessionsPath = '/sessions?pageSize=5';

/** What the service answers for each of the page's loads: a value, or a refusal of that title. */
type Answers = Record<string, unknown>;

const fullAnswers: Answers = {
  [recentDevicesPath]: [recentDevice],
  [contactsPath]: [1, 2, 3, 4].map(contact),
  [sessionsPath]: pageOf([session]),
};

const refusal = (title: string) => new ApiError({ title, status: 500 });

/** Answers the page's loads from `answers`; any other request fails the test. */
function serve(answers: Answers) {
  return vi.spyOn(apiClient, 'get').mockImplementation((path) => {
    if (!(path in answers)) throw new Error(`unexpected request for ${path}`);
    const answer = answers[path];
    return answer instanceof ApiError ? Promise.reject(answer) : Promise.resolve(answer);
  });
}

const go = vi.fn();

/** Draws Home for `user` over `answers` and lets every load settle. */
async function drawHome(user: User = account, answers: Answers = fullAnswers, online = true) {
  serve(answers);
  render(<HomePage user={user} device={device} online={online} go={go} />);
  await settle();
}

const section = (name: string) => screen.getByRole('region', { name });
const heading = () => screen.getByRole('heading', { level: 1 }).textContent;

beforeEach(() => {
  where.isShell = false;
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
  go.mockClear();
  appStore.update({ pending: null, loginOpen: false });
});

describe('HomePage', () => {
  it.each([
    [0, 'Good morning'],
    [11, 'Good morning'],
    [12, 'Good afternoon'],
    [16, 'Good afternoon'],
    [17, 'Good evening'],
    [23, 'Good evening'],
  ])('at %i o’clock greets with "%s" and the first name of an account', async (hour, words) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 4, 4, hour, 59));
    await drawHome();
    expect(heading()).toBe(`${words}, Asha`);
  });

  it('greets a guest by no name and offers an account, which opens the sign-in', async () => {
    await drawHome(guest);
    expect(heading()).toMatch(/^Good (morning|afternoon|evening)$/);
    expect(
      screen.getByText('You are using Corvane without an account. No sign-in needed.'),
    ).toBeDefined();
    fireEvent.click(screen.getByRole('button', { name: 'Create free account' }));
    expect(appStore.snapshot().loginOpen).toBe(true);
  });

  it('shows an account no guest banner', async () => {
    await drawHome(account);
    expect(screen.queryByRole('button', { name: 'Create free account' })).toBeNull();
    expect(screen.queryByText(/without an account/)).toBeNull();
  });

  it.each([
    [false, ['Running in a browser: screen viewing works, remote control needs the desktop app.']],
    [true, []],
  ])('in the shell (%s) warns of a browser by %j', async (inShell, alerts) => {
    where.isShell = inShell;
    await drawHome();
    expect(screen.queryAllByRole('alert').map((line) => line.textContent)).toEqual(alerts);
  });

  it.each([
    [true, '● Online', 'home-presence--online'],
    [false, '● Offline', undefined],
  ])('online %s shows this device as "%s"', async (online, text, toneClass) => {
    await drawHome(account, fullAnswers, online);
    const card = section('This device');
    const presence = card.querySelector('.home-presence');
    expect(presence?.textContent).toBe(text);
    expect(presence?.classList.contains('home-presence--online')).toBe(toneClass !== undefined);
    expect(within(card).getByText('123 456 789').classList.contains('machine-text')).toBe(true);
    expect(within(card).getByText('ASHA-LAPTOP')).toBeDefined();
  });

  it('copies the ID as digits, says so, and takes it back when a later copy fails', async () => {
    const writeText = vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValueOnce();
    await drawHome();
    const copy = () => within(section('This device')).getByRole('button', { name: /^Cop/ });
    expect(copy().textContent).toBe('Copy');

    fireEvent.click(copy());
    await settle();
    expect(writeText).toHaveBeenLastCalledWith('123456789');
    expect(copy().textContent).toBe('Copied');

    writeText.mockRejectedValueOnce(new DOMException('Write permission denied.'));
    fireEvent.click(copy());
    await settle();
    expect(writeText).toHaveBeenCalledTimes(2);
    expect(copy().textContent).toBe('Copy');
  });

  it.each([
    [
      'a saved device',
      () => screen.getByRole('button', { name: 'Connect', description: 'Saved 2' }),
      { target: '222000111', control: false, name: 'Saved 2' },
    ],
    [
      'a recent device',
      () => screen.getByRole('button', { name: 'Connect to Reception desk' }),
      { target: '555666777', control: false, name: 'Reception desk' },
    ],
  ])('asks to view %s with its name on the remote access page', async (_case, button, pending) => {
    await drawHome();
    fireEvent.click(button());
    expect(appStore.snapshot().pending).toEqual(pending);
    expect(go.mock.calls).toEqual([['Remote Access']]);
  });

  it('asks for the ID as typed and the mode chosen in the form', async () => {
    await drawHome();
    const form = within(screen.getByRole('form', { name: 'Connect to a remote device' }));
    fireEvent.change(form.getByLabelText('Remote ID'), { target: { value: ' 987 654 321' } });
    fireEvent.click(form.getByRole('button', { name: 'Full control' }));
    fireEvent.click(form.getByRole('button', { name: 'Connect' }));
    expect(appStore.snapshot().pending).toEqual({ target: ' 987 654 321', control: true });
    expect(go.mock.calls).toEqual([['Remote Access']]);
  });

  it('lists the first three saved devices and the latest sessions, each leading to its page', async () => {
    await drawHome();
    const book = section('Address book');
    expect(
      within(book)
        .getAllByRole('listitem')
        .map((item) => item.textContent),
    ).toEqual([
      'Saved 1111 000 111Connect',
      'Saved 2222 000 111Connect',
      'Saved 3333 000 111Connect',
    ]);
    const recent = screen.getByRole('button', { name: 'Connect to Reception desk' });
    expect(recent.textContent).toBe(
      `Reception desk555 666 777Last connected ${localDateTime(recentDevice.lastAtUtc)}`,
    );

    const sessions = section('Recent sessions');
    const rows = within(sessions).getAllByRole('row');
    expect(rows.map((row) => [...row.children].map((cell) => cell.textContent))).toEqual([
      ['Direction', 'Started', 'Duration', 'Mode', 'Result'],
      ['Outgoing', localDateTime(session.createdAtUtc), '00:12:34', 'View only', 'Disconnected'],
    ]);
    expect(rows[1]?.querySelector('.status-badge--grey')).not.toBeNull();

    fireEvent.click(within(book).getByRole('button', { name: 'View address book' }));
    fireEvent.click(within(sessions).getByRole('button', { name: 'See all' }));
    expect(go.mock.calls).toEqual([['Address Book'], ['Recent Sessions']]);
  });

  it('shows the sessions table by its header alone while the sessions load', async () => {
    vi.spyOn(apiClient, 'get').mockImplementation((path) =>
      path === sessionsPath ? new Promise(() => undefined) : Promise.resolve([]),
    );
    render(<HomePage user={account} device={device} online go={go} />);
    await settle();
    expect(within(section('Recent sessions')).getAllByRole('row')).toHaveLength(1);
    expect(screen.queryByText('No sessions yet.')).toBeNull();
  });

  it('says when there is nothing saved and nothing done yet, and leaves out no recent devices', async () => {
    await drawHome(account, {
      [recentDevicesPath]: [],
      [contactsPath]: [],
      [sessionsPath]: pageOf([]),
    });
    expect(within(section('Address book')).getByText('No saved devices yet.')).toBeDefined();
    expect(within(section('Recent sessions')).getByText('No sessions yet.')).toBeDefined();
    expect(within(section('Recent sessions')).queryByRole('table')).toBeNull();
    expect(screen.queryByRole('region', { name: 'Recent devices' })).toBeNull();
  });

  it.each([
    [recentDevicesPath, { recentDevices: false, book: '', sessions: '' }],
    [contactsPath, { recentDevices: true, book: 'Down for repairs.', sessions: '' }],
    [sessionsPath, { recentDevices: true, book: '', sessions: 'Down for repairs.' }],
  ])('keeps a failure to read %s to its own section', async (failing, shown) => {
    where.isShell = true;
    await drawHome(account, { ...fullAnswers, [failing]: refusal('Down for repairs.') });

    const recentDevices = screen.queryByRole('region', { name: 'Recent devices' });
    expect(recentDevices !== null).toBe(shown.recentDevices);
    const book = section('Address book');
    const sessions = section('Recent sessions');
    expect(within(book).queryByRole('alert')?.textContent ?? '').toBe(shown.book);
    expect(within(sessions).queryByRole('alert')?.textContent ?? '').toBe(shown.sessions);
    // The sections that loaded show what they loaded.
    expect(within(book).queryAllByRole('listitem')).toHaveLength(shown.book === '' ? 3 : 0);
    expect(within(sessions).queryAllByRole('row')).toHaveLength(shown.sessions === '' ? 2 : 1);
    expect(within(section('This device')).getByText('123 456 789')).toBeDefined();
  });
});

import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../services/apiClient';
import { apiClient, thisPlatform } from '../../services/application';
import { HelpPage } from './HelpPage';
import { settle } from '../settle';

type Answer = unknown;

/**
 * The service: each health check takes the next of `health` (the last one is repeated), and the
 * version query answers `latest`. An Error answer is a failed call.
 */
function serve({
  health = [{ status: 'ok' }],
  latest = { version: '0.2.0' },
}: {
  health?: Answer[];
  latest?: Answer;
}) {
  const checks = [...health];
  const answer = (value: Answer) =>
    value instanceof Error ? Promise.reject(value) : Promise.resolve(value);
  return vi.spyOn(apiClient, 'get').mockImplementation((path) => {
    if (path !== '/health') return answer(latest);
    return answer(checks.length > 1 ? checks.shift() : checks[0]);
  });
}

async function drawPage() {
  render(<HelpPage />);
  await settle();
}

const card = (name: string) => screen.getByRole('region', { name });
/** The bold word after "Server: ". */
const serverWord = () =>
  within(card('Diagnostics')).getAllByRole('paragraph')[0]?.querySelector('strong');
const offline = new TypeError('Failed to fetch');

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('HelpPage', () => {
  it('holds its cards in order under its header', async () => {
    serve({});
    await drawPage();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Help and support');
    expect(screen.getAllByRole('heading', { level: 2 }).map((title) => title.textContent)).toEqual([
      'Diagnostics',
      'Updates',
      'Help and support',
      'Report abuse',
    ]);
  });
});

describe('the diagnostics', () => {
  it('says "checking..." until the first check answers', async () => {
    vi.spyOn(apiClient, 'get').mockReturnValue(new Promise(() => undefined));
    await drawPage();
    expect(serverWord()?.textContent).toBe('checking...');
  });

  it('reads "not reachable" from a failed check after a good one until a check succeeds', async () => {
    const get = serve({ health: [{ status: 'ok' }, offline, offline, { status: 'ok' }] });
    await drawPage();
    expect(serverWord()?.textContent).toBe('reachable');
    expect(serverWord()?.className).toBe('help-reachability--ok');

    const checkAgain = screen.getByRole('button', { name: 'Check again' });
    for (const word of ['not reachable', 'not reachable', 'reachable']) {
      fireEvent.click(checkAgain);
      await settle();
      expect(serverWord()?.textContent).toBe(word);
    }
    expect(get.mock.calls.filter(([path]) => path === '/health')).toHaveLength(4);
  });

  it('draws "not reachable" in the error colour', async () => {
    serve({ health: [offline] });
    await drawPage();
    expect(serverWord()?.className).toBe('help-reachability--error');
  });
});

describe('the updates', () => {
  it.each<[string, Answer, string]>([
    ['the version published', { version: '0.2.0' }, '0.2.0'],
    [
      '"none" when no version is published',
      new ApiError({ status: 404, title: 'No version is published for this platform.' }),
      'none',
    ],
    ['"none" when the version service fails', offline, 'none'],
  ])('names %s', async (_case, latest, shown) => {
    const get = serve({ latest });
    await drawPage();
    expect(get).toHaveBeenCalledWith(`/versions/latest?platform=${thisPlatform}`);
    expect(within(card('Updates')).getByRole('paragraph').textContent).toBe(
      `Installed: 0.1.0. Latest published: ${shown}.`,
    );
  });
});

describe('the abuse report', () => {
  const description = () => screen.getByLabelText<HTMLTextAreaElement>('description');
  const report = () => screen.getByRole('button', { name: 'Report' });

  it('cannot be sent empty', async () => {
    serve({});
    const post = vi.spyOn(apiClient, 'post');
    await drawPage();
    fireEvent.click(report());
    await settle();
    expect(description().validity.valid).toBe(false);
    expect(post).not.toHaveBeenCalled();
  });

  it('sends the description, says "Saved." and empties the field', async () => {
    serve({});
    const post = vi.spyOn(apiClient, 'post').mockResolvedValue(undefined);
    await drawPage();
    fireEvent.change(description(), { target: { value: 'Someone asked for my bank details.' } });
    await act(async () => {
      fireEvent.click(report());
      await Promise.resolve();
    });
    expect(post.mock.calls).toEqual([
      ['/support/abuse-reports', { description: 'Someone asked for my bank details.' }],
    ]);
    expect(within(card('Report abuse')).getByRole('status').textContent).toBe('Saved.');
    expect(description().value).toBe('');
  });

  it('keeps what was typed when the report fails', async () => {
    serve({});
    vi.spyOn(apiClient, 'post').mockRejectedValue(
      new ApiError({ status: 400, title: "The field 'description' is too long." }),
    );
    await drawPage();
    fireEvent.change(description(), { target: { value: 'A long story' } });
    fireEvent.click(report());
    await settle();
    expect(within(card('Report abuse')).getByRole('alert').textContent).toBe(
      "The field 'description' is too long.",
    );
    expect(description().value).toBe('A long story');
  });
});

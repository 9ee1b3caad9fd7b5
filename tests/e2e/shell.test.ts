import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDesktop, type Desktop } from './fixtures/desktop';
import { shellBinary, startShell, type RunningShell } from './fixtures/shell';

/** What the shell puts on its pages before their own scripts run. */
interface ShellGlobals {
  __CORVANE_SHELL__?: boolean;
  __CORVANE__: {
    windowLabel: string;
    invoke(cmd: string, args?: unknown): Promise<unknown>;
    Channel: new () => { onmessage: (payload: unknown) => void };
  };
  hotkeyEvents: unknown[];
}

/** Settles an invoke inside the page and reports how it settled. */
function invoke(shell: RunningShell, cmd: string, args?: unknown) {
  return shell.page.evaluate(
    async ([name, record]) => {
      const shellGlobals = globalThis as unknown as ShellGlobals;
      try {
        return { value: await shellGlobals.__CORVANE__.invoke(name, record) };
      } catch (error) {
        return { error };
      }
    },
    [cmd, args] as const,
  );
}

/** The visible X windows of the shell's browser (not its hidden leader window). */
async function windowsOf(desktop: Desktop): Promise<string[]> {
  // xdotool reports finding nothing with status 1.
  const found = await desktop
    .x('xdotool', 'search', '--onlyvisible', '--class', 'Corvane')
    .catch(() => '');
  return found.split('\n').filter((line) => line !== '');
}

/** The X window of the shell's browser window. */
async function windowOf(desktop: Desktop): Promise<string> {
  const [windowId] = await windowsOf(desktop);
  if (windowId === undefined) throw new Error('the shell has no window');
  return windowId;
}

/** Where an X window is and how large it is: [x, y, width, height]. */
async function geometryOf(desktop: Desktop, windowId: string): Promise<number[]> {
  const shown = await desktop.x('xdotool', 'getwindowgeometry', windowId);
  const match = /Position: (\d+),(\d+).*\n\s*Geometry: (\d+)x(\d+)/.exec(shown);
  if (match === null) throw new Error(`no geometry in ${shown}`);
  return match.slice(1).map(Number);
}

/**
 * A stand-in for the desktop's opener of addresses, first on PATH: it appends each argument it
 * is given to a file, one a line.
 */
async function startOpenerStandIn(): Promise<{
  path: string;
  opened: () => Promise<string[]>;
}> {
  const folder = await mkdtemp(join(tmpdir(), 'corvane-opener-'));
  const record = join(folder, 'opened');
  await writeFile(join(folder, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${record}'\n`, {
    mode: 0o755,
  });
  return {
    path: folder,
    opened: async () =>
      (await readFile(record, 'utf8').catch(() => '')).split('\n').filter((line) => line !== ''),
  };
}

describe('the desktop shell on a real X desktop', () => {
  let desktop: Desktop | undefined;
  let shell: RunningShell | undefined;
  let opener: Awaited<ReturnType<typeof startOpenerStandIn>> | undefined;
  const world = () => {
    if (desktop === undefined || shell === undefined || opener === undefined)
      throw new Error('the suite did not start');
    return { desktop, shell, opener };
  };

  beforeAll(async () => {
    desktop = await startDesktop();
    opener = await startOpenerStandIn();
    shell = await startShell(desktop, {
      environment: { PATH: `${opener.path}:${process.env.PATH ?? ''}` },
    });
  });

  afterAll(async () => {
    await shell?.stop();
    await desktop?.stop();
    if (opener !== undefined) await rm(opener.path, { recursive: true, force: true });
  });

  it("marks the page as the shell's and names its window, and the interface draws in it", async () => {
    const { desktop, shell } = world();
    // The interface draws once it has read the stored sign-in through the shell.
    await shell.page.locator('#root > *').first().waitFor({ timeout: 10_000 });
    const marks = await shell.page.evaluate(() => {
      const shellGlobals = globalThis as unknown as ShellGlobals;
      return {
        flag: shellGlobals.__CORVANE_SHELL__,
        label: shellGlobals.__CORVANE__.windowLabel,
        title: document.title,
        size: [innerWidth, innerHeight],
      };
    });
    expect(marks).toEqual({
      flag: true,
      label: 'main',
      title: 'Corvane',
      size: [1100, 760],
    });
    // The page fills the window: no bar of the browser's own sits above it.
    expect((await geometryOf(desktop, await windowOf(desktop))).slice(2)).toEqual([1100, 760]);
  });

  it('answers any address of its origin with the entry page under the content security policy', async () => {
    const { shell } = world();
    const answer = await shell.page.evaluate(async () => {
      const response = await fetch('/assets/missing-0000.js');
      return {
        type: response.headers.get('content-type'),
        policy: response.headers.get('content-security-policy'),
        body: await response.text(),
      };
    });
    expect(answer.type).toMatch(/^text\/html/);
    expect(answer.policy).toContain("default-src 'self'");
    expect(answer.body).toContain('<div id="root"></div>');
  });

  it('settles commands in the page with their results and rejections', async () => {
    const { shell } = world();
    expect(await invoke(shell, 'plugin:window|set_focus', { label: 'main' })).toEqual({
      value: null,
    });
    expect(await invoke(shell, 'plugin:window|show', { label: 'main' })).toEqual({ value: null });
    const refused = await Promise.all([
      invoke(shell, 'plugin:window|hide', { label: 'main' }),
      invoke(shell, 'GRANT_INPUT', { mouse: true, keyboard: true }),
      invoke(shell, 'grant_input', { mouse: true }),
    ]);
    for (const outcome of refused)
      expect(outcome).toEqual({ error: expect.any(String) as unknown });
    expect(JSON.stringify(refused[2])).toMatch(/keyboard.*grant_input|grant_input.*keyboard/);
  });

  it('applies remote input to the desktop only while a grant of its kind lasts', async () => {
    const { desktop, shell } = world();
    const move = { event: { type: 'move', x: 0.25, y: 0.75 } };
    const pointer = async () => desktop.x('xdotool', 'getmouselocation');
    expect(await invoke(shell, 'apply_input', move)).toEqual({ error: 'not permitted' });

    expect(await invoke(shell, 'grant_input', { mouse: true, keyboard: false })).toEqual({
      value: null,
    });
    expect(await invoke(shell, 'apply_input', move)).toEqual({ value: null });
    // 0.25 × 1279 and 0.75 × 799 on the 1280 × 800 screen, rounded.
    expect(await pointer()).toMatch(/^x:320 y:599 /);
    expect(
      await invoke(shell, 'apply_input', { event: { type: 'key', key: 'a', down: true } }),
    ).toEqual({ error: 'not permitted' });

    // Typed keys reach the focused page like the keyboard's own.
    await shell.page.evaluate(() => {
      const field = document.createElement('input');
      field.id = 'typed';
      document.body.append(field);
      field.focus();
    });
    expect(await invoke(shell, 'plugin:window|set_focus', { label: 'main' })).toEqual({
      value: null,
    });
    expect(await invoke(shell, 'grant_input', { mouse: true, keyboard: true })).toEqual({
      value: null,
    });
    // As a viewer sends them: modifiers are keys of their own, "!" is typed with Shift held.
    const typing: [string, boolean][] = [
      ['Shift', true],
      ['h', true],
      ['h', false],
      ['Shift', false],
      ['i', true],
      ['i', false],
      ['Shift', true],
      ['!', true],
      ['!', false],
      ['Shift', false],
    ];
    for (const [key, down] of typing) {
      expect(await invoke(shell, 'apply_input', { event: { type: 'key', key, down } })).toEqual({
        value: null,
      });
    }
    await expect
      .poll(() =>
        shell.page.evaluate(() => (document.getElementById('typed') as HTMLInputElement).value),
      )
      .toBe('Hi!');
    await shell.page.evaluate(() => document.getElementById('typed')?.remove());
    expect(await invoke(shell, 'revoke_input', {})).toEqual({ value: null });
    expect(await invoke(shell, 'apply_input', move)).toEqual({ error: 'not permitted' });
  });

  it("keeps the secret in the session's keyring, whole or not at all", async () => {
    const { shell } = world();
    const tokens = JSON.stringify({ accessToken: 'a.b.c', refreshToken: 'r😀' });
    expect(await invoke(shell, 'secret_load')).toEqual({ value: null });
    expect(await invoke(shell, 'secret_save', { value: tokens })).toEqual({ value: null });
    expect(await invoke(shell, 'secret_load')).toEqual({ value: tokens });

    const tooLong = await invoke(shell, 'secret_save', { value: 'x'.repeat(1281) });
    expect(JSON.stringify(tooLong)).toMatch(/exceeds the platform limit of 2560/);
    expect(await invoke(shell, 'secret_load')).toEqual({ value: tokens });

    expect(await invoke(shell, 'secret_save', { value: '' })).toEqual({ value: null });
    expect(await invoke(shell, 'secret_load')).toEqual({ value: '' });
    // Without a value the secret is deleted, and deleting nothing succeeds too.
    for (let time = 0; time < 2; time += 1) {
      expect(await invoke(shell, 'secret_save', {})).toEqual({ value: null });
      expect(await invoke(shell, 'secret_load')).toEqual({ value: null });
    }
  });

  it('keeps the window above others while asked to', async () => {
    const { desktop, shell } = world();
    const windowId = await windowOf(desktop);
    const state = () => desktop.x('xprop', '-id', windowId, '_NET_WM_STATE');
    expect(
      await invoke(shell, 'plugin:window|set_always_on_top', { label: 'main', value: true }),
    ).toEqual({ value: null });
    await expect.poll(state).toContain('_NET_WM_STATE_ABOVE');
    expect(
      await invoke(shell, 'plugin:window|set_always_on_top', { label: 'main', value: false }),
    ).toEqual({ value: null });
    await expect.poll(state).not.toContain('_NET_WM_STATE_ABOVE');
  });

  it('restores a minimised window and brings it to the front', async () => {
    const { desktop, shell } = world();
    const windowId = await windowOf(desktop);
    const state = () => desktop.x('xprop', '-id', windowId, '_NET_WM_STATE');
    await desktop.x('xdotool', 'windowminimize', '--sync', windowId);
    await expect.poll(state).toContain('_NET_WM_STATE_HIDDEN');
    for (const operation of ['plugin:window|unminimize', 'plugin:window|set_focus']) {
      expect(await invoke(shell, operation, { label: 'main' })).toEqual({ value: null });
    }
    await expect.poll(state).not.toContain('_NET_WM_STATE_HIDDEN');
  });

  it('delivers a system-wide hotkey to the page channel as Pressed then Released', async () => {
    const { desktop, shell } = world();
    const registered = await shell.page.evaluate(async () => {
      const shellGlobals = globalThis as unknown as ShellGlobals;
      shellGlobals.hotkeyEvents = [];
      const channel = new shellGlobals.__CORVANE__.Channel();
      channel.onmessage = (payload) => shellGlobals.hotkeyEvents.push(payload);
      const register = () =>
        shellGlobals.__CORVANE__
          .invoke('plugin:global-shortcut|register', {
            shortcuts: ['Control+Alt+F4'],
            handler: channel,
          })
          .then(
            () => 'registered',
            () => 'refused',
          );
      return [await register(), await register()];
    });
    expect(registered).toEqual(['registered', 'refused']);

    await desktop.x('xdotool', 'key', 'ctrl+alt+F4');
    await expect
      .poll(() => shell.page.evaluate(() => (globalThis as unknown as ShellGlobals).hotkeyEvents))
      .toEqual([
        { shortcut: 'Control+Alt+F4', state: 'Pressed' },
        { shortcut: 'Control+Alt+F4', state: 'Released' },
      ]);
    expect(
      await invoke(shell, 'plugin:global-shortcut|unregister', { shortcuts: ['Control+Alt+F4'] }),
    ).toEqual({
      value: null,
    });
  });

  it('hands the https address of a window the page opens to the default browser, and shows none', async () => {
    const { desktop, shell, opener } = world();
    const openWindow = (address: string) =>
      shell.page.evaluate((url) => {
        window.open(url, '_blank', 'noopener,noreferrer');
      }, address);
    // As the advertisement banner's link leaves the application.
    const followLink = async (address: string) => {
      await shell.page.evaluate((url) => {
        const link = document.createElement('a');
        Object.assign(link, {
          id: 'leaving',
          href: url,
          target: '_blank',
          textContent: 'Learn more',
        });
        link.rel = 'noopener noreferrer sponsored';
        link.style.cssText = 'position: fixed; inset: 0 auto auto 0; z-index: 2147483647';
        document.body.append(link);
      }, address);
      await shell.page.click('#leaving');
      await shell.page.evaluate(() => document.getElementById('leaving')?.remove());
    };
    const cases = [
      { open: openWindow, address: 'https://example.test/learn?from=banner#more', handed: true },
      { open: followLink, address: 'https://example.test/sponsor', handed: true },
      { open: openWindow, address: 'http://example.test/plain', handed: false },
      { open: followLink, address: 'http://example.test/plain-link', handed: false },
      { open: openWindow, address: 'javascript:void(0)', handed: false },
      { open: openWindow, address: 'data:text/html,<p>inside</p>', handed: false },
      // The last one shows that those before it have all been dealt with.
      { open: openWindow, address: 'https://example.test/last', handed: true },
    ];
    const handed: string[] = [];
    for (const { open, address, handed: isHanded } of cases) {
      await open(address);
      if (isHanded) {
        handed.push(address);
        await expect.poll(() => opener.opened()).toEqual(handed);
      }
    }
    expect(await opener.opened()).toEqual(handed);
    await expect.poll(async () => (await windowsOf(desktop)).length).toBe(1);
    await expect
      .poll(() =>
        shell.page
          .context()
          .pages()
          .map((page) => page.url()),
      )
      .toEqual([shell.page.url()]);
  });

  it('says that it failed to run, and why, with a non-zero status, when its browser is missing', async () => {
    const { desktop } = world();
    const empty = await mkdtemp(join(tmpdir(), 'corvane-no-browser-'));
    try {
      const child = spawn(shellBinary, [], {
        env: { PATH: empty, HOME: empty, DISPLAY: desktop.display },
        stdio: ['ignore', 'ignore', 'pipe'],
      });
      let errors = '';
      child.stderr.setEncoding('utf8');
      child.stderr.on('data', (chunk: string) => (errors += chunk));
      const [status] = (await once(child, 'exit')) as [number | null];
      expect(status).not.toBe(0);
      expect(errors).toMatch(/^Corvane failed to run: .*chromium/m);
    } finally {
      await rm(empty, { recursive: true, force: true });
    }
  });

  it('ends with status 0, as if the window was closed, when its browser goes away', async () => {
    const { desktop } = world();
    const second = await startShell(desktop);
    try {
      const browser = (await desktop.x('pgrep', '-P', String(second.child.pid))).trim();
      process.kill(Number(browser), 'SIGKILL');
      expect(await second.exited).toBe(0);
    } finally {
      await second.stop();
    }
  });

  it('ends with status 0 when the window is closed', async () => {
    const { desktop, shell } = world();
    // Control+W is how a user closes the browser's app window from the keyboard.
    await desktop.x(
      'xdotool',
      'windowactivate',
      '--sync',
      await windowOf(desktop),
      'key',
      'ctrl+w',
    );
    expect(await shell.exited).toBe(0);
  });
});

describe("the desktop shell's window in full screen", () => {
  let desktop: Desktop | undefined;
  let shell: RunningShell | undefined;
  const world = () => {
    if (desktop === undefined || shell === undefined) throw new Error('the suite did not start');
    return { desktop, shell };
  };

  beforeAll(async () => {
    desktop = await startDesktop();
    shell = await startShell(desktop);
  });

  afterAll(async () => {
    await shell?.stop();
    await desktop?.stop();
  });

  it('covers the whole X screen while the page is in full screen, and comes back to its size', async () => {
    const { desktop, shell } = world();
    // The shell fits the window to the page's size once the page has laid out.
    await expect
      .poll(() => shell.page.evaluate(() => [innerWidth, innerHeight]))
      .toEqual([1100, 760]);
    // A button over the whole page that toggles full screen, as the viewer's button does.
    await shell.page.evaluate(() => {
      const button = document.createElement('button');
      button.textContent = 'Full screen';
      button.style.cssText = 'position: fixed; inset: 0; z-index: 2147483647';
      button.addEventListener('click', () => {
        void (document.fullscreenElement === null
          ? document.documentElement.requestFullscreen()
          : document.exitFullscreen());
      });
      document.body.append(button);
    });
    // The test's own debugging client keeps the page focused by capturing it, and the browser
    // shows a captured page's full screen inside the window; only the shell drives it from here.
    await shell.page.context().browser()?.close();

    const windowId = await windowOf(desktop);
    const before = await geometryOf(desktop, windowId);
    const [screenWidth, screenHeight] = (await desktop.x('xdotool', 'getdisplaygeometry'))
      .trim()
      .split(' ')
      .map(Number);
    expect(before.slice(2)).not.toEqual([screenWidth, screenHeight]);
    const click = () =>
      desktop.x('xdotool', 'mousemove', '--window', windowId, '200', '200', 'click', '1');

    await click();
    await expect
      .poll(() => geometryOf(desktop, windowId))
      .toEqual([0, 0, screenWidth, screenHeight]);
    await click();
    await expect.poll(() => geometryOf(desktop, windowId)).toEqual(before);
  });
});

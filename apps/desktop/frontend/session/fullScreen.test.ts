import { describe, expect, it, vi } from 'vitest';
import { leaveFullScreen, toggleFullScreen, type FullScreenDocument } from './fullScreen';

/** A document in full-screen mode when `inMode`, whose exit may be refused. */
function fakeDocument(inMode: boolean, exit: () => Promise<void> = () => Promise.resolve()) {
  const request = vi.fn(() => Promise.resolve());
  const element = { requestFullscreen: request } as unknown as Element;
  const page = {
    fullscreenElement: inMode ? element : null,
    exitFullscreen: vi.fn(exit),
  } satisfies FullScreenDocument;
  return { page, element, request };
}

describe('full-screen mode', () => {
  it('asks for the element to fill the screen, or leaves the mode when in it', async () => {
    const outside = fakeDocument(false);
    await toggleFullScreen(outside.element, outside.page);
    expect(outside.request).toHaveBeenCalledTimes(1);
    expect(outside.page.exitFullscreen).not.toHaveBeenCalled();

    const inside = fakeDocument(true);
    await toggleFullScreen(inside.element, inside.page);
    expect(inside.page.exitFullscreen).toHaveBeenCalledTimes(1);
    expect(inside.request).not.toHaveBeenCalled();
  });

  it('leaves only when in the mode, and passes over a refusal', async () => {
    const outside = fakeDocument(false);
    await leaveFullScreen(outside.page);
    expect(outside.page.exitFullscreen).not.toHaveBeenCalled();

    const refused = fakeDocument(true, () => Promise.reject(new Error('not allowed')));
    await expect(leaveFullScreen(refused.page)).resolves.toBeUndefined();
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { downloadHandleMs, saveToDownloads } from './saveToDownloads';

describe('saveToDownloads', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('downloads the bytes under the name and releases their address a minute later', () => {
    const bytes = new Blob(['hello']);
    const create = vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:saved');
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    const clicked: { href: string; download: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      clicked.push({ href: this.href, download: this.download });
    });

    saveToDownloads(bytes, 'notes.txt');

    expect(create).toHaveBeenCalledWith(bytes);
    expect(clicked).toEqual([{ href: 'blob:saved', download: 'notes.txt' }]);
    vi.advanceTimersByTime(downloadHandleMs - 1);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledExactlyOnceWith('blob:saved');
  });
});

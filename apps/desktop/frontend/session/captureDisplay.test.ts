import { describe, expect, it, vi } from 'vitest';
import { captureDisplay } from './captureDisplay';

describe('captureDisplay', () => {
  // Without a size the web view hands over at most 1280 × 720, which blurs a large screen.
  it.each([true, false])(
    'offers the whole monitor first, at up to 3840 × 2160, with sound: %s',
    async (sound) => {
      const shared = { id: 'screen' } as MediaStream;
      const getDisplayMedia = vi.fn<MediaDevices['getDisplayMedia']>(() => Promise.resolve(shared));
      await expect(captureDisplay(sound, { getDisplayMedia })).resolves.toBe(shared);
      expect(getDisplayMedia.mock.calls).toEqual([
        [
          {
            video: { displaySurface: 'monitor', width: { max: 3840 }, height: { max: 2160 } },
            audio: sound,
          },
        ],
      ]);
    },
  );
});

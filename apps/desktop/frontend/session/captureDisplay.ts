/**
 * Without a size the web view scales a capture down to fit 1280 × 720; a person sharing a large
 * screen expects it sharp, so the capture asks for up to 4K and gets the screen's own size.
 */
const largestCapture = { width: 3840, height: 2160 };

/**
 * Asks the web view for the screen to share, offering the whole monitor first, with the
 * computer's sound only when `sound` is true. The person picks what to share at this point;
 * fails when they cancel or capture is refused.
 */
export function captureDisplay(
  sound: boolean,
  media: Pick<MediaDevices, 'getDisplayMedia'> = navigator.mediaDevices,
): Promise<MediaStream> {
  return media.getDisplayMedia({
    video: {
      displaySurface: 'monitor',
      width: { max: largestCapture.width },
      height: { max: largestCapture.height },
    },
    audio: sound,
  });
}

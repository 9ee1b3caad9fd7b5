/** The document as far as full-screen mode goes. */
export type FullScreenDocument = Pick<Document, 'fullscreenElement' | 'exitFullscreen'>;

/** Leaves full-screen mode if the document is in it; a refusal is passed over. */
export async function leaveFullScreen(page: FullScreenDocument = document): Promise<void> {
  if (page.fullscreenElement === null) return;
  await page.exitFullscreen().catch(() => undefined);
}

/** Leaves full-screen mode if the document is in it; otherwise shows `element` full screen. */
export async function toggleFullScreen(
  element: Element,
  page: FullScreenDocument = document,
): Promise<void> {
  if (page.fullscreenElement !== null) await leaveFullScreen(page);
  else await element.requestFullscreen().catch(() => undefined);
}

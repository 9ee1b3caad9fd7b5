/**
 * Whether a node of the page belongs in a screenshot: not when it carries `data-no-capture`.
 * The renderer leaves out everything inside a node this rejects, so only the marked element
 * itself needs checking.
 */
export function isCaptured(node: Node): boolean {
  return !(node instanceof Element && node.hasAttribute('data-no-capture'));
}

/**
 * Renders what the window shows right now into a JPEG data address ("data:image/jpeg;base64,…"):
 * the content area's width by the window's inner height, from the page's scroll position down.
 *
 * The renderer is loaded on first use, so it costs nothing until someone takes a screenshot.
 * Gives `undefined` when the picture cannot be taken, a renderer that fails to load included: a
 * missing screenshot is something the user can make up for, not an error to report.
 */
export async function captureScreenshot(): Promise<string | undefined> {
  try {
    const { domToJpeg } = await import('modern-screenshot');
    return await domToJpeg(document.body, {
      width: document.documentElement.clientWidth,
      height: window.innerHeight,
      // Moves the page up by the scrolled distance; unlike a transform, relative positioning
      // leaves fixed elements where the window shows them.
      style: { position: 'relative', top: `-${String(window.scrollY)}px` },
      backgroundColor: '#ffffff',
      quality: 0.82,
      filter: isCaptured,
    });
  } catch {
    return undefined;
  }
}

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Options } from 'modern-screenshot';
import { captureScreenshot, isCaptured } from './captureScreenshot';

const domToJpeg = vi.hoisted(() => vi.fn<(node: Node, options: Options) => Promise<string>>());
vi.mock('modern-screenshot', () => ({ domToJpeg }));

const HTML = 'http://www.w3.org/1999/xhtml';
const SVG = 'http://www.w3.org/2000/svg';

const element = (tag: string, attributes: Record<string, string> = {}, namespace = HTML) => {
  const created = document.createElementNS(namespace, tag);
  for (const [name, value] of Object.entries(attributes)) created.setAttribute(name, value);
  return created;
};

describe('isCaptured', () => {
  it.each<[string, () => Node, boolean]>([
    ['an ordinary element', () => element('main'), true],
    ['an element with other data attributes', () => element('p', { 'data-capture': '' }), true],
    ['a marked element', () => element('aside', { 'data-no-capture': '' }), false],
    [
      'a marked element whatever the value',
      () => element('div', { 'data-no-capture': 'false' }),
      false,
    ],
    ['a marked drawing', () => element('svg', { 'data-no-capture': '' }, SVG), false],
    ['text', () => document.createTextNode('Corvane'), true],
    ['a comment', () => document.createComment('note'), true],
  ])('%s', (_, node, expected) => {
    expect(isCaptured(node())).toBe(expected);
  });
});

describe('captureScreenshot', () => {
  beforeEach(() => {
    domToJpeg.mockReset();
  });

  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it('renders the part of the page the window shows, as a white-backed JPEG without marked parts', async () => {
    domToJpeg.mockResolvedValue('data:image/jpeg;base64,/9j/4AAQ');
    vi.stubGlobal('innerHeight', 760);
    // The content area is what the vertical scroll bar leaves of the window's width.
    vi.spyOn(document.documentElement, 'clientWidth', 'get').mockReturnValue(1083);
    window.scrollTo(0, 240);

    expect(await captureScreenshot()).toBe('data:image/jpeg;base64,/9j/4AAQ');
    expect(domToJpeg).toHaveBeenCalledWith(document.body, {
      width: 1083,
      height: 760,
      style: { position: 'relative', top: '-240px' },
      backgroundColor: '#ffffff',
      quality: 0.82,
      filter: isCaptured,
    });
  });

  it('gives nothing when the page cannot be rendered', async () => {
    domToJpeg.mockRejectedValue(new Error('The canvas has been tainted'));
    expect(await captureScreenshot()).toBeUndefined();
  });

  it('gives nothing when the renderer cannot be loaded', async () => {
    vi.resetModules();
    vi.doMock('modern-screenshot', () => {
      throw new Error('Failed to fetch dynamically imported module');
    });
    expect(await captureScreenshot()).toBeUndefined();
    expect(domToJpeg).not.toHaveBeenCalled();
  });
});

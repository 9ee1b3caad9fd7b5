import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AnnotationEditor } from './AnnotationEditor';
import { redraw, type Point } from './marks';

// What the surface shows is read from what it is redrawn with.
vi.mock(import('./marks'), async (original) => ({ ...(await original()), redraw: vi.fn() }));

// The test window draws nothing: its canvas has a stand-in context, and encodes to a fixed picture.
const context = {};
Object.defineProperty(HTMLCanvasElement.prototype, 'getContext', { value: () => context });
const jpeg = 'data:image/jpeg;base64,bWFya2Vk';
const toDataURL = vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockReturnValue(jpeg);

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

/** A screenshot of `width` × `height` as a data address; its PNG header is all that sizes it. */
function pictureOf(width: number, height: number): string {
  const header = new Uint8Array([
    0x89,
    0x50,
    0x4e,
    0x47,
    0x0d,
    0x0a,
    0x1a,
    0x0a,
    0,
    0,
    0,
    13,
    0x49,
    0x48,
    0x44,
    0x52,
    ...new Array<number>(8).fill(0),
  ]);
  const view = new DataView(header.buffer);
  view.setUint32(16, width);
  view.setUint32(20, height);
  return `data:image/png;base64,${btoa(String.fromCharCode(...header))}`;
}

/** Draws the editor over a 2800 × 1000 screenshot, its 1400 × 500 surface shown at half size. */
function draw(picture = pictureOf(2800, 1000)) {
  const onChange = vi.fn<(picture: string) => void>();
  const drawn = render(<AnnotationEditor picture={picture} onChange={onChange} />);
  const surface = screen.getByRole<HTMLCanvasElement>('img', {
    name: 'Screenshot with your marks',
  });
  vi.spyOn(surface, 'getBoundingClientRect').mockReturnValue(
    DOMRect.fromRect({ x: 10, y: 20, width: 700, height: 250 }),
  );
  return { ...drawn, onChange, surface };
}

/** The pointer over the surface's point `at`, given in the surface's own pixels. */
const pointer = ({ x, y }: Point) => ({ pointerId: 1, clientX: 10 + x / 2, clientY: 20 + y / 2 });

/** Presses the pointer at the first of `points`, moves it through the rest and lets go. */
function drag(surface: HTMLElement, ...[first, ...rest]: [Point, ...Point[]]) {
  fireEvent.pointerDown(surface, pointer(first));
  for (const point of rest) fireEvent.pointerMove(surface, pointer(point));
  fireEvent.pointerUp(surface, pointer(rest.at(-1) ?? first));
}

/** The marks the surface was last drawn with. */
const drawnMarks = () => vi.mocked(redraw).mock.lastCall?.[3];

const button = (name: string) => screen.getByRole('button', { name });
const textField = () => screen.getByRole('textbox', { name: 'Text to place' });
const [a, b, c] = [
  { x: 100, y: 50 },
  { x: 300, y: 150 },
  { x: 500, y: 250 },
];

describe('AnnotationEditor', () => {
  it('offers the tools and then the colours in order, the first of each chosen', () => {
    draw();
    const bar = screen.getByRole('toolbar', { name: 'Annotation tools' });
    const buttons = within(bar)
      .getAllByRole('button')
      .map((each) => [
        each.getAttribute('aria-label') ?? each.textContent,
        each.getAttribute('aria-pressed'),
      ]);
    expect(buttons).toEqual([
      ['▭ Box', 'true'],
      ['↗ Arrow', 'false'],
      ['✎ Pen', 'false'],
      ['T Text', 'false'],
      ['■ Hide', 'false'],
      ['Colour #e11d48', 'true'],
      ['Colour #f59e0b', 'false'],
      ['Colour #2563eb', 'false'],
      ['Undo', null],
    ]);
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it.each([
    [2800, 1000, 1400, 500],
    [1000, 700, 1000, 700],
  ])(
    'shows a %i × %i screenshot on a %i × %i surface, unmarked, and hands it on as a JPEG',
    (width, height, surfaceWidth, surfaceHeight) => {
      const picture = pictureOf(width, height);
      const { surface, onChange } = draw(picture);
      expect([surface.width, surface.height]).toEqual([surfaceWidth, surfaceHeight]);
      const [drawnOn, image, size, marks] = vi.mocked(redraw).mock.lastCall ?? [];
      expect(drawnOn).toBe(context);
      expect(image).toHaveProperty('src', picture);
      expect(size).toEqual({ width: surfaceWidth, height: surfaceHeight });
      expect(marks).toEqual([]);
      expect(toDataURL.mock.calls).toEqual([['image/jpeg', 0.8]]);
      expect(onChange.mock.calls).toEqual([[jpeg]]);
      expect(button('Undo')).toHaveProperty('disabled', true);
    },
  );

  it.each([
    ['▭ Box', 'box', [a, c]],
    ['↗ Arrow', 'arrow', [a, c]],
    ['■ Hide', 'hide', [a, c]],
    ['✎ Pen', 'pen', [a, b, c]],
  ])(
    'with %s, draws from where the pointer is pressed to where it is let go',
    (label, tool, points) => {
      const { surface, onChange } = draw();
      fireEvent.click(button(label));
      drag(surface, a, b, c);
      expect(drawnMarks()).toEqual([{ tool, colour: '#e11d48', points }]);
      expect(onChange.mock.calls).toEqual([[jpeg], [jpeg]]);
      expect(toDataURL.mock.lastCall).toEqual(['image/jpeg', 0.8]);
    },
  );

  it('draws with the chosen tool and colour, and shows them chosen', () => {
    const { surface } = draw();
    fireEvent.click(button('↗ Arrow'));
    fireEvent.click(button('Colour #2563eb'));
    expect(button('↗ Arrow').getAttribute('aria-pressed')).toBe('true');
    expect(button('▭ Box').getAttribute('aria-pressed')).toBe('false');
    expect(button('Colour #2563eb').getAttribute('aria-pressed')).toBe('true');
    expect(button('Colour #e11d48').getAttribute('aria-pressed')).toBe('false');
    drag(surface, a, b);
    expect(drawnMarks()).toEqual([{ tool: 'arrow', colour: '#2563eb', points: [a, b] }]);
  });

  it('follows a mark live as it is drawn, and hands the picture on once it is let go', () => {
    const { surface, onChange } = draw();
    fireEvent.pointerDown(surface, pointer(a));
    expect(surface.hasPointerCapture(1)).toBe(true);
    fireEvent.pointerMove(surface, pointer(b));
    expect(drawnMarks()).toEqual([{ tool: 'box', colour: '#e11d48', points: [a, b] }]);
    expect(onChange).toHaveBeenCalledOnce();
    fireEvent.pointerUp(surface, pointer(b));
    expect(onChange).toHaveBeenCalledTimes(2);
    expect(button('Undo')).toHaveProperty('disabled', false);
  });

  it('abandons the mark being drawn when the pointer is cancelled', () => {
    const { surface, onChange } = draw();
    fireEvent.pointerDown(surface, pointer(a));
    fireEvent.pointerMove(surface, pointer(b));
    fireEvent.pointerCancel(surface, pointer(b));
    fireEvent.pointerUp(surface, pointer(b));
    expect(drawnMarks()).toEqual([]);
    expect(onChange).toHaveBeenCalledOnce();
    expect(button('Undo')).toHaveProperty('disabled', true);
  });

  it('takes the last mark away on Undo, until there is none', () => {
    const { surface, onChange } = draw();
    drag(surface, a, b);
    drag(surface, b, c);
    drag(surface, c, a);
    fireEvent.click(button('Undo'));
    expect(drawnMarks()).toEqual([
      { tool: 'box', colour: '#e11d48', points: [a, b] },
      { tool: 'box', colour: '#e11d48', points: [b, c] },
    ]);
    expect(onChange).toHaveBeenCalledTimes(5);
    fireEvent.click(button('Undo'));
    fireEvent.click(button('Undo'));
    expect(drawnMarks()).toEqual([]);
    expect(button('Undo')).toHaveProperty('disabled', true);
  });

  it.each(['', '   '])('places no text while the field holds %j', (text) => {
    const { surface, onChange } = draw();
    fireEvent.click(button('T Text'));
    fireEvent.change(textField(), { target: { value: text } });
    const redraws = vi.mocked(redraw).mock.calls.length;
    drag(surface, a);
    expect(vi.mocked(redraw).mock.calls).toHaveLength(redraws);
    expect(onChange).toHaveBeenCalledOnce();
    expect(button('Undo')).toHaveProperty('disabled', true);
  });

  it('places the trimmed text where the picture is pressed, keeping it for the next', () => {
    const { surface, onChange } = draw();
    fireEvent.click(button('T Text'));
    expect(textField().getAttribute('placeholder')).toBe('Type, then click the picture');
    fireEvent.change(textField(), { target: { value: '  Login fails  ' } });
    drag(surface, a);
    drag(surface, c);
    const placed = { tool: 'text', colour: '#e11d48', text: 'Login fails' };
    expect(drawnMarks()).toEqual([
      { ...placed, points: [a] },
      { ...placed, points: [c] },
    ]);
    expect(onChange).toHaveBeenCalledTimes(3);
    expect(textField()).toHaveProperty('value', '  Login fails  ');
  });

  it('starts afresh on a new picture', () => {
    const { surface, onChange, rerender } = draw();
    drag(surface, a, b);
    rerender(<AnnotationEditor picture={pictureOf(1000, 700)} onChange={onChange} />);
    expect(vi.mocked(redraw).mock.lastCall?.slice(2)).toEqual([{ width: 1000, height: 700 }, []]);
    expect(onChange).toHaveBeenCalledTimes(3);
    expect(button('Undo')).toHaveProperty('disabled', true);
  });
});

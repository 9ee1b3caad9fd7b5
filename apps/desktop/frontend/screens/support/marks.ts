/**
 * The marks a user draws over a support screenshot, and how each is drawn. Points are in the
 * surface's own pixels; strokes and text are sized as on a surface 900 pixels wide and grow with
 * the surface, so marks look alike whatever the size of the screenshot.
 */

/** The tools, in the toolbar's order, each with its button's label; the first is chosen at first. */
export const tools = [
  { tool: 'box', label: '▭ Box' },
  { tool: 'arrow', label: '↗ Arrow' },
  { tool: 'pen', label: '✎ Pen' },
  { tool: 'text', label: 'T Text' },
  { tool: 'hide', label: '■ Hide' },
] as const;

/** A kind of mark, made by the tool of that name. */
export type Tool = (typeof tools)[number]['tool'];

/** The colours marks are drawn in, in the toolbar's order; the first is chosen at first. */
export const colours = ['#e11d48', '#f59e0b', '#2563eb'] as const;

/** One of the {@link colours}. */
export type Colour = (typeof colours)[number];

/** A point of the surface, in its pixels. */
export interface Point {
  readonly x: number;
  readonly y: number;
}

/** A width and a height, in pixels. */
export interface Size {
  readonly width: number;
  readonly height: number;
}

/**
 * A mark drawn by dragging the pointer. A pen stroke holds every point it passed through; any
 * other shape the point it was started at and the one it reaches or ended at.
 */
export interface ShapeMark {
  readonly tool: Exclude<Tool, 'text'>;
  readonly colour: Colour;
  readonly points: readonly [Point, ...Point[]];
}

/** A mark of text, placed with its baseline starting at its one point. */
export interface TextMark {
  readonly tool: 'text';
  readonly colour: Colour;
  readonly points: readonly [Point];
  readonly text: string;
}

/** One mark on the screenshot. */
export type Mark = ShapeMark | TextMark;

/** The part of a canvas's 2D context that marks are drawn with. */
export type DrawingContext = Pick<
  CanvasRenderingContext2D,
  | 'beginPath'
  | 'moveTo'
  | 'lineTo'
  | 'stroke'
  | 'strokeRect'
  | 'fillRect'
  | 'fillText'
  | 'clearRect'
  | 'drawImage'
  | 'strokeStyle'
  | 'fillStyle'
  | 'lineWidth'
  | 'lineCap'
  | 'lineJoin'
  | 'font'
  | 'globalAlpha'
> & {
  measureText(text: string): Pick<TextMetrics, 'width'>;
};

/** The widest surface; a wider screenshot is scaled down to it, keeping its shape. */
const widestSurface = 1400;

/** The width of the surface that marks are sized for. */
const markedWidth = 900;

/** The colour a `hide` mark covers its area with, whatever colour is chosen. */
const hidingColour = '#17102a';

/** The colour of the box behind a text mark. */
const textBoxColour = '#ffffff';

/** The typeface of text marks: the interface's own. */
const textTypeface = '"Inter Variable", sans-serif';

/** The sizes of marks on a surface {@link markedWidth} wide, in pixels. */
const sizes = { line: 3, arrowHead: 16, text: 18 };

/** How far the box behind a text mark reaches beyond the text's sides, above its baseline and below. */
const textBox = { side: 4, above: 18, below: 8 };

/** How far each stroke of an arrow's head turns away from its line, in radians. */
const arrowHeadTurn = 0.45;

/** The surface a screenshot of `picture`'s size is marked up on: at most 1400 wide, in whole pixels. */
export function surfaceSize(picture: Size): Size {
  const scale = Math.min(1, widestSurface / picture.width);
  return { width: Math.round(picture.width * scale), height: Math.round(picture.height * scale) };
}

/** How many times larger than on a surface 900 pixels wide marks are on one `width` wide. */
export function drawingFactor(width: number): number {
  return width / markedWidth;
}

/** The point of a surface of `surface`'s size under `pointer`, while it is shown over `shown`. */
export function pointOnSurface(
  pointer: Point,
  shown: Pick<DOMRectReadOnly, 'left' | 'top' | 'width' | 'height'>,
  surface: Size,
): Point {
  return {
    x: ((pointer.x - shown.left) * surface.width) / shown.width,
    y: ((pointer.y - shown.top) * surface.height) / shown.height,
  };
}

/** `mark` as the pointer moves on to `point`: a pen stroke gains it, any other shape ends there. */
export function withPoint(mark: ShapeMark, point: Point): ShapeMark {
  if (mark.tool === 'pen') return { ...mark, points: [...mark.points, point] };
  return { ...mark, points: [mark.points[0], point] };
}

/** The corner, width and height of the rectangle between `from` and `to`. */
function rectangle(from: Point, to: Point): [number, number, number, number] {
  return [from.x, from.y, to.x - from.x, to.y - from.y];
}

/** Strokes each of `lines` through its points in order, as one path. */
function strokeLines(context: DrawingContext, ...lines: (readonly [Point, ...Point[]])[]): void {
  context.beginPath();
  for (const [from, ...through] of lines) {
    context.moveTo(from.x, from.y);
    for (const { x, y } of through) context.lineTo(x, y);
  }
  context.stroke();
}

/** Draws `mark` in its colour, its sizes `k` times those on a surface 900 pixels wide. */
export function drawMark(context: DrawingContext, mark: Mark, k: number): void {
  context.strokeStyle = mark.colour;
  context.fillStyle = mark.colour;
  context.lineWidth = sizes.line * k;
  context.lineCap = 'round';
  context.lineJoin = 'round';
  const [start] = mark.points;
  const end = mark.points.at(-1) ?? start;

  switch (mark.tool) {
    case 'pen':
      strokeLines(context, mark.points);
      return;
    case 'box':
      context.strokeRect(...rectangle(start, end));
      return;
    case 'hide':
      // Fully opaque whatever the context held before, so nothing under it shows through.
      context.globalAlpha = 1;
      context.fillStyle = hidingColour;
      context.fillRect(...rectangle(start, end));
      return;
    case 'arrow': {
      const back = Math.atan2(start.y - end.y, start.x - end.x);
      const head = (turn: number): Point => ({
        x: end.x + sizes.arrowHead * k * Math.cos(back + turn),
        y: end.y + sizes.arrowHead * k * Math.sin(back + turn),
      });
      strokeLines(context, [start, end], [end, head(arrowHeadTurn)], [end, head(-arrowHeadTurn)]);
      return;
    }
    case 'text': {
      context.font = `bold ${String(sizes.text * k)}px ${textTypeface}`;
      const { width } = context.measureText(mark.text);
      context.fillStyle = textBoxColour;
      context.fillRect(
        start.x - textBox.side * k,
        start.y - textBox.above * k,
        width + 2 * textBox.side * k,
        (textBox.above + textBox.below) * k,
      );
      context.fillStyle = mark.colour;
      context.fillText(mark.text, start.x, start.y);
    }
  }
}

/**
 * Paints `picture` over the whole surface of `size`, then each of `marks` in order. The surface is
 * cleared first, so that a mark taken away leaves no trace through a picture's clear parts.
 */
export function redraw(
  context: DrawingContext,
  picture: CanvasImageSource,
  size: Size,
  marks: readonly Mark[],
): void {
  context.clearRect(0, 0, size.width, size.height);
  context.drawImage(picture, 0, 0, size.width, size.height);
  const k = drawingFactor(size.width);
  for (const mark of marks) drawMark(context, mark, k);
}

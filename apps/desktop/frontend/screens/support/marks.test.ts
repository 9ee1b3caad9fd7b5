import { describe, expect, it } from 'vitest';
import {
  colours,
  drawingFactor,
  drawMark,
  pointOnSurface,
  redraw,
  surfaceSize,
  withPoint,
  type DrawingContext,
  type Point,
  type ShapeMark,
} from './marks';

/** One call the context took, with the settings it was taken under. */
interface Call {
  readonly name: string;
  readonly args: readonly unknown[];
  readonly settings: Pick<
    DrawingContext,
    'strokeStyle' | 'fillStyle' | 'lineWidth' | 'lineCap' | 'lineJoin' | 'font' | 'globalAlpha'
  >;
}

/** A context that writes down every call, starting from settings some earlier drawing left. */
function recordingContext() {
  const calls: Call[] = [];
  const record =
    (name: string) =>
    (...args: unknown[]) => {
      const { strokeStyle, fillStyle, lineWidth, lineCap, lineJoin, font, globalAlpha } = context;
      const settings = { strokeStyle, fillStyle, lineWidth, lineCap, lineJoin, font, globalAlpha };
      calls.push({ name, args, settings });
    };
  const context: DrawingContext = {
    strokeStyle: '#00ff00',
    fillStyle: '#00ff00',
    lineWidth: 1,
    lineCap: 'butt',
    lineJoin: 'miter',
    font: '10px serif',
    globalAlpha: 0.4,
    beginPath: record('beginPath'),
    moveTo: record('moveTo'),
    lineTo: record('lineTo'),
    stroke: record('stroke'),
    strokeRect: record('strokeRect'),
    fillRect: record('fillRect'),
    fillText: record('fillText'),
    clearRect: record('clearRect'),
    drawImage: record('drawImage'),
    measureText: (text) => {
      record('measureText')(text);
      return { width: 10 * text.length };
    },
  };
  return { context, calls };
}

/** The calls that leave paint on the surface. */
const painting = (calls: readonly Call[]) =>
  calls.filter(({ name }) => ['stroke', 'strokeRect', 'fillRect', 'fillText'].includes(name));

/** The straight lines the path of `calls` runs along, each as [from x, from y, to x, to y]. */
function segments(calls: readonly Call[]): unknown[][] {
  let at: unknown[] = [];
  return calls.flatMap(({ name, args }) => {
    if (name === 'moveTo') at = [...args];
    if (name !== 'lineTo') return [];
    const segment = [...at, ...args];
    at = [...args];
    return [segment];
  });
}

/** The mark of `tool` in the first colour through `points`. */
const shape = (tool: ShapeMark['tool'], ...points: [Point, ...Point[]]): ShapeMark => ({
  tool,
  colour: colours[0],
  points,
});

const near = (value: number): unknown => expect.closeTo(value, 2);

describe('surfaceSize', () => {
  it.each([
    [2800, 1000, 1400, 500],
    [2800, 1001, 1400, 501],
    [2100, 1000, 1400, 667],
    [1400, 900, 1400, 900],
    [1000, 700, 1000, 700],
    [640, 480, 640, 480],
  ])(
    'puts a %i × %i picture on a surface of %i × %i',
    (width, height, surfaceWidth, surfaceHeight) => {
      expect(surfaceSize({ width, height })).toEqual({
        width: surfaceWidth,
        height: surfaceHeight,
      });
    },
  );
});

describe('drawingFactor', () => {
  it.each([
    [900, 1],
    [1800, 2],
    [450, 0.5],
  ])('draws marks on a surface %i wide at %d times their size', (width, factor) => {
    expect(drawingFactor(width)).toBe(factor);
  });
});

describe('pointOnSurface', () => {
  it.each([
    ['at its own size', { x: 110, y: 70 }, { width: 1400, height: 500 }, { x: 100, y: 50 }],
    ['at half its size', { x: 60, y: 45 }, { width: 700, height: 250 }, { x: 100, y: 50 }],
    [
      'at 45%, by its top left corner',
      { x: 10, y: 20 },
      { width: 630, height: 225 },
      { x: 0, y: 0 },
    ],
    [
      'at 45%, by its far corner',
      { x: 640, y: 245 },
      { width: 630, height: 225 },
      { x: 1400, y: 500 },
    ],
  ])('finds the point of a 1400 × 500 surface shown %s', (_, pointer, shown, point) => {
    const box = { left: 10, top: 20, ...shown };
    expect(pointOnSurface(pointer, box, { width: 1400, height: 500 })).toEqual(point);
  });
});

describe('withPoint', () => {
  const [a, b, c] = [
    { x: 1, y: 2 },
    { x: 3, y: 4 },
    { x: 5, y: 6 },
  ];

  it('lets a pen stroke gain every point it passes', () => {
    expect(withPoint(withPoint(shape('pen', a), b), c).points).toEqual([a, b, c]);
  });

  it.each(['box', 'arrow', 'hide'] as const)(
    'keeps where a %s started and ends it at the newest point',
    (tool) => {
      const moved = withPoint(withPoint(shape(tool, a), b), c);
      expect(moved).toEqual({ tool, colour: colours[0], points: [a, c] });
    },
  );
});

describe('drawMark', () => {
  const from = { x: 100, y: 100 };
  const to = { x: 300, y: 160 };

  it.each([shape('pen', from, to), shape('box', from, to), shape('arrow', from, to)])(
    'strokes a $tool in its colour, 3 wide per 900, with round ends and joins',
    (mark) => {
      const { context, calls } = recordingContext();
      drawMark(context, { ...mark, colour: '#2563eb' }, 2);
      const strokes = painting(calls);
      expect(strokes.length).toBeGreaterThan(0);
      for (const { settings } of strokes) {
        expect(settings).toMatchObject({
          strokeStyle: '#2563eb',
          lineWidth: 6,
          lineCap: 'round',
          lineJoin: 'round',
        });
      }
    },
  );

  it('draws a pen stroke as one line through all its points in order', () => {
    const { context, calls } = recordingContext();
    drawMark(context, shape('pen', { x: 1, y: 1 }, { x: 5, y: 9 }, { x: 2, y: 4 }), 1);
    expect(segments(calls)).toEqual([
      [1, 1, 5, 9],
      [5, 9, 2, 4],
    ]);
    expect(painting(calls).map(({ name }) => name)).toEqual(['stroke']);
  });

  it.each([
    ['down and right', from, to, [100, 100, 200, 60]],
    ['up and left', to, from, [300, 160, -200, -60]],
  ])('outlines a box dragged %s', (_, start, end, rectangle) => {
    const { context, calls } = recordingContext();
    drawMark(context, shape('box', start, end), 1);
    expect(painting(calls).map(({ name, args }) => [name, ...args])).toEqual([
      ['strokeRect', ...rectangle],
    ]);
  });

  it.each(colours)('covers a hidden area opaquely, drawn in %s, and strokes nothing', (colour) => {
    const { context, calls } = recordingContext();
    drawMark(context, { ...shape('hide', to, from), colour }, 1);
    const painted = painting(calls);
    expect(painted.map(({ name, args }) => [name, ...args])).toEqual([
      ['fillRect', 300, 160, -200, -60],
    ]);
    expect(painted[0]?.settings).toMatchObject({ fillStyle: '#17102a', globalAlpha: 1 });
  });

  it.each([
    [
      'rightwards',
      { x: 300, y: 100 },
      1,
      [
        { x: 285.593, y: 93.041 },
        { x: 285.593, y: 106.959 },
      ],
    ],
    [
      'downwards',
      { x: 100, y: 300 },
      1,
      [
        { x: 93.041, y: 285.593 },
        { x: 106.959, y: 285.593 },
      ],
    ],
    [
      'rightwards on a surface twice as wide',
      { x: 300, y: 100 },
      2,
      [
        { x: 271.186, y: 86.081 },
        { x: 271.186, y: 113.919 },
      ],
    ],
  ])('draws an arrow pointing %s with its head 16 long at 0.45 either side', (_, tip, k, heads) => {
    const { context, calls } = recordingContext();
    drawMark(context, shape('arrow', from, tip), k);
    const lines = segments(calls);
    expect(lines).toHaveLength(3);
    expect(lines).toEqual(
      expect.arrayContaining([
        [from.x, from.y, tip.x, tip.y],
        ...heads.map(({ x, y }) => [tip.x, tip.y, near(x), near(y)]),
      ]),
    );
  });

  it.each([
    [1, { x: 10, y: 30 }, 'Hi', [6, 12, 28, 26], 'bold 18px "Inter Variable", sans-serif'],
    [2, { x: 100, y: 200 }, 'Hello', [92, 164, 66, 52], 'bold 36px "Inter Variable", sans-serif'],
  ])(
    'at %d times the size, writes text at %j on a white box measured in its font',
    (k, at, text, box, font) => {
      const { context, calls } = recordingContext();
      drawMark(context, { tool: 'text', colour: '#f59e0b', points: [at], text }, k);
      expect(calls.find(({ name }) => name === 'measureText')?.settings.font).toBe(font);
      expect(
        painting(calls).map(({ name, args, settings }) => [name, args, settings.fillStyle]),
      ).toEqual([
        ['fillRect', box, '#ffffff'],
        ['fillText', [text, at.x, at.y], '#f59e0b'],
      ]);
      expect(calls.at(-1)?.settings.font).toBe(font);
    },
  );
});

describe('redraw', () => {
  it('paints the picture over the whole surface, then each mark in order at its size', () => {
    const { context, calls } = recordingContext();
    const picture = document.createElement('img');
    redraw(context, picture, { width: 1800, height: 900 }, [
      shape('box', { x: 1, y: 2 }, { x: 3, y: 4 }),
      shape('hide', { x: 5, y: 6 }, { x: 7, y: 8 }),
    ]);
    expect(calls.map(({ name, args, settings }) => [name, args, settings.lineWidth])).toEqual([
      ['clearRect', [0, 0, 1800, 900], 1],
      ['drawImage', [picture, 0, 0, 1800, 900], 1],
      ['strokeRect', [1, 2, 2, 2], 6],
      ['fillRect', [5, 6, 2, 2], 6],
    ]);
  });
});

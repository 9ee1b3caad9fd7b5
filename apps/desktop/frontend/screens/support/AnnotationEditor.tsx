import {
  useEffect,
  useEffectEvent,
  useId,
  useReducer,
  useRef,
  useState,
  type PointerEvent,
} from 'react';
import {
  colours,
  pointOnSurface,
  redraw,
  surfaceSize,
  tools,
  withPoint,
  type Colour,
  type Mark,
  type ShapeMark,
  type Point,
  type Size,
  type Tool,
} from './marks';
import './annotationEditor.css';

/** The props of {@link AnnotationEditor}. */
export interface AnnotationEditorProps {
  /** The screenshot, as a data address. */
  readonly picture: string;
  /** Takes the screenshot as marked up, a JPEG data address, whenever its marks change. */
  readonly onChange: (picture: string) => void;
}

/** The marks made so far, in order, and the one being drawn. */
interface Sketch {
  readonly marks: readonly Mark[];
  readonly drawing: ShapeMark | null;
}

/** What the user does to the {@link Sketch}. */
type SketchStep =
  | { readonly kind: 'place'; readonly mark: Mark }
  | { readonly kind: 'start'; readonly mark: ShapeMark }
  | { readonly kind: 'move'; readonly point: Point }
  | { readonly kind: 'finish' }
  | { readonly kind: 'abandon' }
  | { readonly kind: 'undo' };

/** The sketch after `step`; the pointer moving or let go with nothing being drawn changes nothing. */
function sketchAfter(sketch: Sketch, step: SketchStep): Sketch {
  const { marks, drawing } = sketch;
  switch (step.kind) {
    case 'place':
      return { marks: [...marks, step.mark], drawing };
    case 'start':
      return { marks, drawing: step.mark };
    case 'move':
      return drawing === null ? sketch : { marks, drawing: withPoint(drawing, step.point) };
    case 'finish':
      return drawing === null ? sketch : { marks: [...marks, drawing], drawing: null };
    case 'abandon':
      return { marks, drawing: null };
    case 'undo':
      return { marks: marks.slice(0, -1), drawing };
  }
}

/** The quality the marked-up screenshot is encoded at. */
const jpegQuality = 0.8;

/** The point of the surface under the pointer of `event`, however small the surface is shown. */
function pointOf(event: PointerEvent<HTMLCanvasElement>): Point {
  const surface = event.currentTarget;
  const pointer = { x: event.clientX, y: event.clientY };
  return pointOnSurface(pointer, surface.getBoundingClientRect(), surface);
}

/**
 * The editor a support report's screenshot is marked up in before it is sent: boxes, arrows,
 * strokes and text in a choice of colours, and opaque blocks over anything that must not be seen.
 * A new picture starts afresh.
 */
export function AnnotationEditor({ picture, onChange }: AnnotationEditorProps) {
  return <PictureMarkup key={picture} picture={picture} onChange={onChange} />;
}

/** The editor for one picture: the toolbar, and the surface once the picture has loaded. */
function PictureMarkup({ picture, onChange }: AnnotationEditorProps) {
  const surface = useRef<HTMLCanvasElement>(null);
  const [loaded, setLoaded] = useState<{ image: HTMLImageElement; size: Size } | null>(null);
  const [tool, setTool] = useState<Tool>(tools[0].tool);
  const [colour, setColour] = useState<Colour>(colours[0]);
  const [text, setText] = useState('');
  const [{ marks, drawing }, step] = useReducer(sketchAfter, { marks: [], drawing: null });
  const textId = useId();

  useEffect(() => {
    const image = new Image();
    const show = () => {
      const size = surfaceSize({ width: image.naturalWidth, height: image.naturalHeight });
      setLoaded({ image, size });
    };
    image.addEventListener('load', show);
    image.src = picture;
    return () => {
      image.removeEventListener('load', show);
    };
  }, [picture]);

  useEffect(() => {
    const context = surface.current?.getContext('2d');
    if (loaded === null || context == null) return;
    redraw(context, loaded.image, loaded.size, drawing === null ? marks : [...marks, drawing]);
  }, [loaded, marks, drawing]);

  const report = useEffectEvent(() => {
    if (surface.current !== null) onChange(surface.current.toDataURL('image/jpeg', jpegQuality));
  });
  // Runs after the drawing above: the surface is handed on as drawn once the picture shows, and
  // again each time the list of marks changes, but not while a mark is drawn.
  useEffect(() => {
    if (loaded !== null) report();
  }, [loaded, marks]);

  const press = (event: PointerEvent<HTMLCanvasElement>) => {
    const points: [Point] = [pointOf(event)];
    if (tool !== 'text') {
      event.currentTarget.setPointerCapture(event.pointerId);
      step({ kind: 'start', mark: { tool, colour, points } });
      return;
    }
    const placed = text.trim();
    if (placed !== '') step({ kind: 'place', mark: { tool, colour, points, text: placed } });
  };

  return (
    <div className="annotation-editor">
      <div className="annotation-editor__tools" role="toolbar" aria-label="Annotation tools">
        <div className="annotation-editor__group">
          {tools.map(({ tool: each, label }) => (
            <button
              key={each}
              type="button"
              className="button annotation-editor__tool"
              aria-pressed={each === tool}
              onClick={() => {
                setTool(each);
              }}
            >
              {label}
            </button>
          ))}
        </div>
        <div className="annotation-editor__group">
          {colours.map((each) => (
            <button
              key={each}
              type="button"
              className="annotation-editor__colour"
              style={{ backgroundColor: each }}
              aria-label={`Colour ${each}`}
              aria-pressed={each === colour}
              onClick={() => {
                setColour(each);
              }}
            />
          ))}
        </div>
        <button
          type="button"
          className="button"
          disabled={marks.length === 0}
          onClick={() => {
            step({ kind: 'undo' });
          }}
        >
          Undo
        </button>
        {tool === 'text' && (
          <div className="annotation-editor__text">
            <label htmlFor={textId} className="visually-hidden">
              Text to place
            </label>
            <input
              id={textId}
              className="field__control"
              placeholder="Type, then click the picture"
              value={text}
              onChange={(event) => {
                setText(event.target.value);
              }}
            />
          </div>
        )}
      </div>
      {loaded !== null && (
        <canvas
          ref={surface}
          className="annotation-editor__surface"
          role="img"
          aria-label="Screenshot with your marks"
          width={loaded.size.width}
          height={loaded.size.height}
          onPointerDown={press}
          onPointerMove={(event) => {
            step({ kind: 'move', point: pointOf(event) });
          }}
          onPointerUp={() => {
            step({ kind: 'finish' });
          }}
          onPointerCancel={() => {
            step({ kind: 'abandon' });
          }}
        />
      )}
    </div>
  );
}

import type { QualityPreset } from '../services/qualityPresets';

/** The link's estimate is read this often while a screen is shared. */
export const pictureFitMs = 2_000;

/** The down-scalings a shared picture may take, finest first; past the last it shrinks no more. */
const downScalings = [1, 1.5, 2, 3, 4];
/** The picture grows back a step once the link carries this much more than that step needs. */
const growShare = 1.2;

/** The bits a second `preset` needs at `scale`: its own rate, less by the share of pixels shed. */
const bitsAt = (preset: QualityPreset, scale: number) =>
  preset.maxBitrate * (preset.scale / scale) ** 2;

/**
 * The down-scaling that fits `preset` to a link on which the sender may send `availableBps`,
 * from the scaling `current` it has now. A shared screen that keeps its size on a link narrower
 * than its preset falls to a picture every few seconds; a smaller one keeps moving. So the picture
 * shrinks, as far as it must, when the link carries less than its scaling needs (each scaling
 * needs the preset's rate less by the pixels it sheds), and grows back one step at a time when
 * the link carries a fifth more than the next larger one needs; it is never larger than the
 * preset makes it.
 */
export function fitScale(preset: QualityPreset, current: number, availableBps: number): number {
  const steps = [preset.scale, ...downScalings.filter((scale) => scale > preset.scale)];
  const at = Math.max(0, steps.indexOf(current));
  let fitted = at;
  while (fitted < steps.length - 1 && availableBps < bitsAt(preset, steps[fitted] ?? 1)) {
    fitted += 1;
  }
  const larger = steps[at - 1];
  if (fitted === at && larger !== undefined && availableBps >= growShare * bitsAt(preset, larger)) {
    fitted = at - 1;
  }
  return steps[fitted] ?? preset.scale;
}

/**
 * A shortage must last this many readings in a row (6 s) before the picture shrinks: a link's
 * estimate starts low and climbs during a session's first seconds, which is no narrow link.
 */
export const shortReadings = 3;

/** The down-scaling of one shared picture, following the link's estimate reading by reading. */
export class PictureFit {
  #scale: number;
  #short = 0;

  constructor(private readonly preset: QualityPreset) {
    this.#scale = preset.scale;
  }

  /** The down-scaling the picture has. */
  get scale(): number {
    return this.#scale;
  }

  /**
   * The down-scaling the link calls for after one more reading of its estimate: a larger
   * picture at once, a smaller one once the shortage has lasted; the one it has otherwise.
   */
  wanted(availableBps: number): number {
    const fitted = fitScale(this.preset, this.#scale, availableBps);
    if (fitted <= this.#scale) {
      this.#short = 0;
      return fitted;
    }
    this.#short += 1;
    return this.#short >= shortReadings ? fitted : this.#scale;
  }

  /** The picture has taken `scale`. */
  took(scale: number): void {
    this.#scale = scale;
    this.#short = 0;
  }
}

/**
 * What the sender may send on the link in use, in bits a second, as the peer connection's
 * report estimates it; undefined before it knows.
 */
export function availableBitrate(report: RTCStatsReport): number | undefined {
  const entries = [...(report.values() as IterableIterator<Record<string, unknown>>)];
  const transport = entries.find((entry) => entry.type === 'transport');
  const pair = entries.find(
    (entry) => entry.type === 'candidate-pair' && entry.id === transport?.selectedCandidatePairId,
  );
  const available = pair?.availableOutgoingBitrate;
  return typeof available === 'number' ? available : undefined;
}

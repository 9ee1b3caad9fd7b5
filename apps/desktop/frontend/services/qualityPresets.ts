/** How the screen is encoded when this computer shares it. */
export interface QualityPreset {
  readonly label: string;
  /** Bits per second. */
  readonly maxBitrate: number;
  readonly maxFramerate: number;
  /** Each picture dimension is divided by this. */
  readonly scale: number;
}

/** The only presets there are, in the order the settings list them. */
export const qualityPresets = [
  { label: 'Very low (128 Kbps)', maxBitrate: 128_000, maxFramerate: 5, scale: 2 },
  { label: 'Low (512 Kbps)', maxBitrate: 512_000, maxFramerate: 10, scale: 1.5 },
  { label: 'Normal (2 Mbps)', maxBitrate: 2_000_000, maxFramerate: 24, scale: 1 },
] as const satisfies readonly QualityPreset[];

/** Every start begins with this one. */
export const defaultQuality: QualityPreset = qualityPresets[2];

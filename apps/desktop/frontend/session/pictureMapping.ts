/** A point on the screen, or on the remote picture as fractions of its width and height. */
export interface Point {
  readonly x: number;
  readonly y: number;
}

/** Where an element stands on the screen. */
export interface Box {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

/** The size of the picture a video shows; zero before it has one. */
export interface PictureSize {
  readonly width: number;
  readonly height: number;
}

/**
 * The point of the remote picture under `pointer`, for a picture of `picture`'s size scaled to
 * fit `box` without cropping and centred in it; undefined while the picture has no size, and
 * over the bars beside or above and below it.
 */
export function pointOnPicture(pointer: Point, box: Box, picture: PictureSize): Point | undefined {
  if (picture.width === 0 || picture.height === 0) return undefined;
  const scale = Math.min(box.width / picture.width, box.height / picture.height);
  const width = picture.width * scale;
  const height = picture.height * scale;
  const x = (pointer.x - box.left - (box.width - width) / 2) / width;
  const y = (pointer.y - box.top - (box.height - height) / 2) / height;
  const within = (fraction: number) => fraction >= 0 && fraction <= 1;
  return within(x) && within(y) ? { x, y } : undefined;
}

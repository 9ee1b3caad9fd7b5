import { describe, expect, it } from 'vitest';
import { pointOnPicture, type Box, type PictureSize, type Point } from './pictureMapping';

const wideBox: Box = { left: 100, top: 50, width: 1000, height: 800 };
const tallBox: Box = { left: 0, top: 0, width: 600, height: 1000 };
const wide: PictureSize = { width: 1600, height: 900 };
const tall: PictureSize = { width: 900, height: 1600 };

// A wide picture in the wide box is 1000 × 562.5 with bars of 118.75 above and below; a tall one
// is 450 × 800 with bars of 275 at each side. In the tall box a wide picture is 600 × 337.5 with
// bars of 331.25, and a tall one is 562.5 × 1000 with bars of 18.75.
const cases: { name: string; box: Box; picture: PictureSize; pointer: Point; point?: Point }[] = [
  {
    name: 'wide in wide, top left',
    box: wideBox,
    picture: wide,
    pointer: { x: 100, y: 168.75 },
    point: { x: 0, y: 0 },
  },
  {
    name: 'wide in wide, bottom right',
    box: wideBox,
    picture: wide,
    pointer: { x: 1100, y: 731.25 },
    point: { x: 1, y: 1 },
  },
  {
    name: 'wide in wide, centre',
    box: wideBox,
    picture: wide,
    pointer: { x: 600, y: 450 },
    point: { x: 0.5, y: 0.5 },
  },
  { name: 'wide in wide, bar above', box: wideBox, picture: wide, pointer: { x: 600, y: 160 } },
  { name: 'wide in wide, bar below', box: wideBox, picture: wide, pointer: { x: 600, y: 740 } },
  {
    name: 'wide in wide, left of the box',
    box: wideBox,
    picture: wide,
    pointer: { x: 99, y: 450 },
  },
  {
    name: 'tall in wide, top left',
    box: wideBox,
    picture: tall,
    pointer: { x: 375, y: 50 },
    point: { x: 0, y: 0 },
  },
  {
    name: 'tall in wide, a quarter in',
    box: wideBox,
    picture: tall,
    pointer: { x: 487.5, y: 250 },
    point: { x: 0.25, y: 0.25 },
  },
  { name: 'tall in wide, left bar', box: wideBox, picture: tall, pointer: { x: 200, y: 450 } },
  { name: 'tall in wide, right bar', box: wideBox, picture: tall, pointer: { x: 1000, y: 450 } },
  {
    name: 'wide in tall, centre',
    box: tallBox,
    picture: wide,
    pointer: { x: 300, y: 500 },
    point: { x: 0.5, y: 0.5 },
  },
  {
    name: 'wide in tall, bottom right',
    box: tallBox,
    picture: wide,
    pointer: { x: 600, y: 668.75 },
    point: { x: 1, y: 1 },
  },
  { name: 'wide in tall, bar above', box: tallBox, picture: wide, pointer: { x: 300, y: 200 } },
  {
    name: 'tall in tall, top left',
    box: tallBox,
    picture: tall,
    pointer: { x: 18.75, y: 0 },
    point: { x: 0, y: 0 },
  },
  { name: 'tall in tall, left bar', box: tallBox, picture: tall, pointer: { x: 10, y: 500 } },
  {
    name: 'no picture yet',
    box: wideBox,
    picture: { width: 0, height: 0 },
    pointer: { x: 600, y: 450 },
  },
];

describe('pointOnPicture', () => {
  it.each(cases)('$name', ({ box, picture, pointer, point }) => {
    const found = pointOnPicture(pointer, box, picture);
    if (point === undefined) {
      expect(found).toBeUndefined();
      return;
    }
    expect(found?.x).toBeCloseTo(point.x, 9);
    expect(found?.y).toBeCloseTo(point.y, 9);
  });
});

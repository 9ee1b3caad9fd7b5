import { describe, expect, it } from 'vitest';
import { formatSize, safeFileName } from './fileNames';

describe('safeFileName', () => {
  it.each([
    ['report.pdf', 'report.pdf'],
    ['..\\..\\evil<1>.txt', 'evil1.txt'],
    ['/home/user/notes.txt', 'notes.txt'],
    ['C:\\Users\\me/mixed\\final.doc', 'final.doc'],
    ['folder/', 'file'],
    ['...', 'file'],
    ['', 'file'],
    ['   ', 'file'],
    ['..hidden', 'hidden'],
    ['  spaced name.txt  ', 'spaced name.txt'],
    [' .. x.txt', ' x.txt'],
    ['tab\there\nand\u0000nul\u001f.txt', 'tabhereandnul.txt'],
    ['a:b"c|d?e*f<g>h.txt', 'abcdefgh.txt'],
    ['café ü.txt', 'café ü.txt'],
    [`${'b'.repeat(200)}${'a'.repeat(116)}.pdf`, `${'a'.repeat(116)}.pdf`],
    ['a'.repeat(120), 'a'.repeat(120)],
  ])('cleans %j to %j', (given, expected) => {
    expect(safeFileName(given)).toBe(expected);
  });
});

describe('formatSize', () => {
  it.each([
    [0, '0 KB'],
    [1, '1 KB'],
    [1023, '1 KB'],
    [1024, '1 KB'],
    [1025, '2 KB'],
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [1572864, '1.5 MB'],
    [104857600, '100.0 MB'],
  ])('shows %d bytes as %s', (bytes, shown) => {
    expect(formatSize(bytes)).toBe(shown);
  });
});

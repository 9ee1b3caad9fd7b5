import { describe, expect, it } from 'vitest';
import { tunnelHeadersFor } from './buildConstants';

describe('the tunnel headers', () => {
  it.each([
    { url: 'https://abc123.ngrok-free.app', tunnelled: true },
    { url: 'https://abc123.ngrok.io', tunnelled: true },
    { url: 'https://ngrok.example.com:8443', tunnelled: true },
    { url: 'https://notngrok.io', tunnelled: false },
    { url: 'https://ngrok-free-stuff.app', tunnelled: false },
    { url: 'https://corvane.example', tunnelled: false },
    { url: 'http://localhost:5080', tunnelled: false },
  ])('for $url: $tunnelled', ({ url, tunnelled }) => {
    expect(tunnelHeadersFor(url)).toEqual(tunnelled ? { 'ngrok-skip-browser-warning': '1' } : {});
  });
});

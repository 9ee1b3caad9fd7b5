import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

/**
 * The service the interface talks to, fixed at build time: `CORVANE_SERVICE_URL`, or the local
 * service. Anything but an http(s) origin stops the build, since every request is built on it.
 */
function serviceUrl(): string {
  const given = process.env.CORVANE_SERVICE_URL ?? 'http://localhost:5080';
  const origin = URL.canParse(given) ? new URL(given).origin : 'null';
  if (!/^https?:/.test(origin) || origin !== given.replace(/\/$/, '')) {
    throw new Error(
      `CORVANE_SERVICE_URL must be an http(s) origin such as https://corvane.example, not "${given}"`,
    );
  }
  return origin;
}

export default defineConfig({
  plugins: [react()],
  define: { __CORVANE_SERVICE_URL__: JSON.stringify(serviceUrl()) },
  // The shell's development build loads the interface from this server.
  server: { port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The page may load fonts from its own origin only, so no asset is inlined as a data address.
    assetsInlineLimit: 0,
    rolldownOptions: {
      // The screenshot renderer is a module of its own that the interface loads on first use;
      // naming it here ships it under its role's name whether or not a screen already calls it.
      input: { index: 'index.html', screenshot: 'modern-screenshot' },
      // Keeps the renderer's exports, which the interface reaches through a dynamic import.
      preserveEntrySignatures: 'exports-only',
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['dist/**', 'node_modules/**'],
  },
});

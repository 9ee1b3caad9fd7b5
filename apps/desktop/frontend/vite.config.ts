import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  plugins: [react()],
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

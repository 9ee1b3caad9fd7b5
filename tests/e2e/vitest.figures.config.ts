import { defineConfig } from 'vitest/config';

// bench/shell-figures runs the figure files with this; the test run never does.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['**/*.figures.ts'],
    exclude: ['node_modules/**'],
    testTimeout: 120_000,
  },
});

import { defineConfig } from 'vitest/config';

export default defineConfig({
  // Apart from the unit run and from each other: CTest may run them at once.
  cacheDir: process.env.TOLVARD_HOST_URL ? 'node_modules/.vite-real-core' : 'node_modules/.vite-e2e',
  test: {
    environment: 'node',
    include: ['e2e/**/*.e2e.ts'],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
    reporters: ['default'],
  },
});

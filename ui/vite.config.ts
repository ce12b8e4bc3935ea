import { defineConfig } from 'vite';
import tailwindcss from '@tailwindcss/vite';

export default defineConfig({
  plugins: [tailwindcss()],
  esbuild: { jsx: 'automatic' },
  build: {
    outDir: process.env.TOLVARD_UI_OUT || 'dist',
    emptyOutDir: true,
    rollupOptions: {
      onwarn(warning, warn) {
        // lucide-react marks its modules "use client", which means nothing here.
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
    },
  },
});

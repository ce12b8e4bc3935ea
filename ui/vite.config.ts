import { defineConfig } from 'vite';
import tailwindcss from '@tailwindcss/vite';

export default defineConfig({
  plugins: [tailwindcss()],
  esbuild: { jsx: 'automatic' },
  build: { outDir: process.env.TOLVARD_UI_OUT || 'dist', emptyOutDir: true },
});

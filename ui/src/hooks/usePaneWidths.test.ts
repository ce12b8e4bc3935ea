import { describe, expect, it } from 'vitest';
import { clampWidth, fitPaneWidths } from './usePaneWidths';

const stored = { sidebarWidth: 256, listWidth: 384, sidebarCollapsed: false };

describe('fitPaneWidths', () => {
  it.each([
    ['a wide window gives the stored widths', 1600, false, stored, [256, 384, 360, 600]],
    ['a narrow window shrinks the sidebar first', 1000, false, stored, [256, 384, 256, 384]],
    ['too narrow: each column keeps its minimum', 700, false, stored, [180, 260, 80, 160]],
    ['reading mode reserves nothing for the list', 900, true, { ...stored, sidebarWidth: 360 }, [360, 260, 280, 180]],
    ['a collapsed sidebar is the rail', 1280, false, { ...stored, sidebarCollapsed: true }, [60, 384, 360, 600]],
    ['stored widths beyond the maxima are clamped', 2400, false, { ...stored, sidebarWidth: 900, listWidth: 900 }, [360, 600, 360, 600]],
  ] as const)('%s', (_n, w, reading, s, [sidebar, list, maxSidebar, maxList]) => {
    expect(fitPaneWidths(w, reading, s)).toEqual({ sidebar, list, maxSidebar, maxList });
  });

  it('clampWidth lets the low bound win over a smaller high bound', () => {
    expect(clampWidth(50, 100, 80)).toBe(100);
    expect(clampWidth(500, 100, 300)).toBe(300);
  });
});

import { useEffect, useState } from 'react';
import { useStore } from '../lib/createStore';
import { LIST_WIDTHS, READER_MIN_WIDTH, SIDEBAR_WIDTHS } from '../lib/constants';
import { settingsStore } from '../state/settings';

export const clampWidth = (value: number, low: number, high: number) =>
  Math.min(Math.max(value, low), Math.max(low, high));

export interface PaneWidths {
  sidebar: number;
  list: number;
  maxSidebar: number;
  maxList: number;
}

/** Fit the stored widths into a window of inner width w; the stored values stay as they are. */
export function fitPaneWidths(
  w: number,
  reading: boolean,
  s: { sidebarWidth: number; listWidth: number; sidebarCollapsed: boolean },
): PaneWidths {
  const reserve = reading ? 0 : LIST_WIDTHS.min;
  const sidebar = s.sidebarCollapsed
    ? SIDEBAR_WIDTHS.rail
    : clampWidth(s.sidebarWidth, SIDEBAR_WIDTHS.min, Math.min(SIDEBAR_WIDTHS.max, w - READER_MIN_WIDTH - reserve));
  const list = clampWidth(s.listWidth, LIST_WIDTHS.min, Math.min(LIST_WIDTHS.max, w - READER_MIN_WIDTH - sidebar));
  return {
    sidebar,
    list,
    maxSidebar: Math.min(SIDEBAR_WIDTHS.max, w - READER_MIN_WIDTH - list),
    maxList: Math.min(LIST_WIDTHS.max, w - READER_MIN_WIDTH - sidebar),
  };
}

export function useWindowWidth(): number {
  const [w, setW] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setW(window.innerWidth);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return w;
}

export function usePaneWidths(reading: boolean): PaneWidths {
  const w = useWindowWidth();
  const sidebarWidth = useStore(settingsStore, (s) => s.sidebarWidth);
  const listWidth = useStore(settingsStore, (s) => s.listWidth);
  const sidebarCollapsed = useStore(settingsStore, (s) => s.sidebarCollapsed);
  return fitPaneWidths(w, reading, { sidebarWidth, listWidth, sidebarCollapsed });
}

import { useEffect, useState } from 'react';

/** Keeps an overlay mounted through its leaving motion. */
export function useClosingTransition(open: boolean, delay = 150): { mounted: boolean; closing: boolean } {
  const [mounted, setMounted] = useState(open);
  useEffect(() => {
    if (open) {
      setMounted(true);
      return;
    }
    const t = setTimeout(() => setMounted(false), delay);
    return () => clearTimeout(t);
  }, [open, delay]);
  return { mounted: open || mounted, closing: !open };
}

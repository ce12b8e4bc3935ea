import type { ReactNode } from 'react';
import { useClosingTransition } from '../hooks/useClosingTransition';

/** A full-window dimmed layer with a panel that pops in and out. */
export function Overlay({ open, label, children, panelClass }: { open: boolean; label: string; children: ReactNode; panelClass: string }) {
  const { mounted, closing } = useClosingTransition(open);
  if (!mounted) return null;
  return (
    <div
      className={`fade fixed inset-0 z-40 flex items-center justify-center bg-black/40 p-4 backdrop-blur-sm ${closing ? 'closing' : ''}`}
      inert={closing}
    >
      <div role="dialog" aria-modal="true" aria-label={label} className={`pop rounded-xl bg-panel text-ink shadow-2xl ${panelClass}`}>
        {children}
      </div>
    </div>
  );
}

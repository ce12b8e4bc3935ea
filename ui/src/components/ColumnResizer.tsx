import { useRef } from 'react';
import { clampWidth } from '../hooks/usePaneWidths';

interface Props {
  label: string;
  width: number;
  min: number;
  max: number;
  onResize(width: number): void;
  onReset(): void;
}

export function ColumnResizer({ label, width, min, max, onResize, onReset }: Props) {
  const drag = useRef<{ x: number; width: number } | null>(null);
  const fit = (w: number) => Math.round(clampWidth(w, min, max));
  const end = () => {
    drag.current = null;
    document.body.classList.remove('resizing');
  };
  return (
    <div className="relative z-10 w-0 shrink-0">
      <div
        role="separator"
        aria-orientation="vertical"
        aria-label={label}
        aria-valuenow={width}
        aria-valuemin={min}
        aria-valuemax={Math.max(min, max)}
        tabIndex={0}
        title="拖动调整宽度，双击恢复默认"
        className="absolute inset-y-0 -left-1 w-2 cursor-col-resize outline-none hover:bg-accent/20 focus-visible:bg-accent/30"
        onPointerDown={(e) => {
          if (e.button !== 0) return;
          e.currentTarget.setPointerCapture(e.pointerId);
          drag.current = { x: e.clientX, width };
          document.body.classList.add('resizing');
        }}
        onPointerMove={(e) => {
          if (drag.current) onResize(fit(drag.current.width + e.clientX - drag.current.x));
        }}
        onLostPointerCapture={end}
        onDoubleClick={onReset}
        onKeyDown={(e) => {
          if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
            e.preventDefault();
            onResize(fit(width + (e.key === 'ArrowLeft' ? -16 : 16)));
          }
        }}
      />
    </div>
  );
}

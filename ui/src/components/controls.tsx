import type { ReactNode } from 'react';

export function SettingRow({ title, description, children }: { title: string; description?: string; children: ReactNode }) {
  return (
    <div className="flex items-center gap-4 border-b border-line py-4">
      <div className="min-w-0 flex-1">
        <div className="font-medium">{title}</div>
        {description && <div className="mt-0.5 text-xs text-muted">{description}</div>}
      </div>
      <div className="shrink-0">{children}</div>
    </div>
  );
}

export function ToggleSwitch({ on, onChange, label }: { on: boolean; onChange(on: boolean): void; label?: string }) {
  return (
    <button
      role="switch"
      aria-checked={on}
      aria-label={label}
      className={`no-press relative h-6 w-11 rounded-full ${on ? 'bg-accent' : 'bg-line'}`}
      onClick={() => onChange(!on)}
    >
      <span
        className="absolute top-0.5 left-0.5 h-5 w-5 rounded-full bg-white shadow transition-transform duration-150"
        style={{ transform: on ? 'translateX(20px)' : 'none' }}
      />
    </button>
  );
}

export function SegmentedControl<T extends string>({ value, options, onChange }: { value: T; options: [T, string][]; onChange(v: T): void }) {
  return (
    <div className="flex gap-1 rounded-lg bg-hover p-1" role="radiogroup">
      {options.map(([v, label]) => (
        <button
          key={v}
          role="radio"
          aria-checked={v === value}
          className={`rounded-md px-3 py-1 text-sm ${v === value ? 'bg-panel text-accent shadow' : 'text-muted hover:text-ink'}`}
          onClick={() => onChange(v)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

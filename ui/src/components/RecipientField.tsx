import { X } from 'lucide-react';
import { useRef, useState, type ReactNode } from 'react';
import { EMAIL_PATTERN, appendChips } from '../compose/addresses';

interface Props {
  label: string;
  chips: string[];
  setChips(chips: string[]): void;
  contacts: string[];
  extra?: ReactNode;
  /** Text typed but not yet a chip, so that a send right after typing still counts it. */
  pending: { current: string };
}

export function RecipientField({ label, chips, setChips, contacts, extra, pending }: Props) {
  const [input, setInputState] = useState('');
  const setInput = (text: string) => {
    pending.current = text;
    setInputState(text);
  };
  const inputRef = useRef<HTMLInputElement>(null);
  const chipsRef = useRef(chips);
  chipsRef.current = chips;

  const commit = (text: string = inputRef.current?.value ?? input) => {
    const next = appendChips(chipsRef.current, text);
    if (next !== chipsRef.current) setChips(next);
    setInput('');
  };

  const needle = input.trim().toLowerCase();
  const suggestions =
    needle === ''
      ? []
      : contacts.filter((c) => c.toLowerCase().includes(needle) && !chips.includes(c)).slice(0, 5);

  return (
    <div className="relative flex items-start gap-2 border-b border-line px-4 py-1.5">
      <span className="w-12 shrink-0 pt-1 text-sm text-muted">{label}</span>
      <div className="flex min-w-0 flex-1 flex-wrap items-center gap-1">
        {chips.map((c, i) => (
          <span
            key={`${c}-${i}`}
            data-valid={EMAIL_PATTERN.test(c)}
            className={`flex items-center gap-1 rounded-full px-2 py-0.5 text-sm ${
              EMAIL_PATTERN.test(c) ? 'bg-accent-soft text-accent' : 'bg-danger/15 text-danger'
            }`}
          >
            {c}
            <button
              aria-label={`移除 ${c}`}
              className="rounded-full hover:bg-black/10"
              onClick={() => setChips(chips.filter((_, j) => j !== i))}
            >
              <X size={12} />
            </button>
          </span>
        ))}
        <input
          ref={inputRef}
          aria-label={label}
          className="min-w-24 flex-1 bg-transparent py-1 outline-none"
          value={input}
          onChange={(e) => setInput(e.target.value)}
          onKeyDown={(e) => {
            if ((e.key === 'Enter' || e.key === ',' || e.key === ';' || e.key === ' ') && input.trim() !== '') {
              e.preventDefault();
              commit();
            } else if (e.key === 'Backspace' && input === '' && chips.length > 0) {
              setChips(chips.slice(0, -1));
            }
          }}
          onBlur={() => setTimeout(() => commit(), 120)}
        />
      </div>
      {extra}
      {suggestions.length > 0 && (
        <ul className="float-in absolute top-full left-16 z-10 mt-1 min-w-56 rounded-lg border border-line bg-panel py-1 shadow-lg" role="listbox">
          {suggestions.map((c) => (
            <li key={c}>
              <button
                className="block w-full px-3 py-1.5 text-left text-sm hover:bg-hover"
                onMouseDown={(e) => {
                  e.preventDefault();
                  commit(c);
                  inputRef.current?.focus();
                }}
              >
                {c}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

import { useRef } from 'react';

/** The last value that was not null: what a closing overlay keeps showing. */
export function useLastNonNull<T>(value: T | null): T | null {
  const ref = useRef<T | null>(value);
  if (value !== null) ref.current = value;
  return ref.current;
}

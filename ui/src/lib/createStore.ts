import { useRef, useSyncExternalStore } from 'react';

export type Partial_<S> = Partial<S> | ((state: S) => Partial<S>);

export interface Store<S> {
  getState(): S;
  setState(partial: Partial_<S>): void;
  subscribe(listener: () => void): () => void;
}

/** A page-wide store: shallow merge on every update, listeners told after it. */
export function createStore<S extends object>(
  build: (set: Store<S>['setState'], get: () => S) => S,
): Store<S> {
  let state: S;
  const listeners = new Set<() => void>();
  const getState = () => state;
  const setState: Store<S>['setState'] = (partial) => {
    const next = typeof partial === 'function' ? partial(state) : partial;
    state = { ...state, ...next };
    for (const l of [...listeners]) l();
  };
  state = build(setState, getState);
  return {
    getState,
    setState,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export function shallowEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  for (const k of ka) {
    if (!Object.is((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k])) return false;
  }
  return true;
}

/** Subscribe a view through a selector; it renders again only when the selected value changes. */
export function useStore<S extends object, T>(
  store: Store<S>,
  selector: (state: S) => T,
  equal: (a: T, b: T) => boolean = Object.is,
): T {
  const memo = useRef<{ state: S; selector: (s: S) => T; value: T } | null>(null);
  const snapshot = () => {
    const state = store.getState();
    const last = memo.current;
    if (last && last.state === state && last.selector === selector) return last.value;
    const value = selector(state);
    if (last && equal(last.value, value)) {
      memo.current = { state, selector, value: last.value };
      return last.value;
    }
    memo.current = { state, selector, value };
    return value;
  };
  return useSyncExternalStore(store.subscribe, snapshot, snapshot);
}

import type { Permission, TolvardBridge } from '../native';

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

/** A native side that the test scripts command by command; installed before the page's modules load. */
export function installScriptedBridge() {
  const calls: Call[] = [];
  const handlers = new Map<string, (args: Record<string, unknown>) => unknown>();
  const listeners = new Map<string, Set<(p: unknown) => void>>();
  const shown: [string, string][] = [];
  const state = { permission: 'granted' as Permission, request: 'granted' as Permission };
  const bridge: TolvardBridge = {
    invoke(command, args) {
      calls.push({ command, args });
      const h = handlers.get(command);
      return Promise.resolve().then(() => (h ? h(args) : null));
    },
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)!.delete(handler);
    },
    notification: {
      permission: async () => state.permission,
      requestPermission: async () => state.request,
      show: (title, body) => void shown.push([title, body]),
    },
  };
  window.__TOLVARD_BRIDGE__ = bridge;
  return {
    calls,
    shown,
    state,
    on(command: string, handler: (args: Record<string, unknown>) => unknown) {
      handlers.set(command, handler);
    },
    reset() {
      calls.length = 0;
      shown.length = 0;
      handlers.clear();
      state.permission = 'granted';
      state.request = 'granted';
    },
    emit(event: string, payload: unknown) {
      listeners.get(event)?.forEach((h) => h(payload));
    },
    commands: () => calls.map((c) => c.command),
  };
}

/** A promise with its settle functions, to decide when a scripted reply arrives. */
export function deferred<T = unknown>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

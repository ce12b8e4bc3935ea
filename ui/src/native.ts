// The page's one way to the native side. Both hosts (the window and the
// headless host) serve /tolvard-bridge.js, which defines the bridge object
// before the page's module runs; the browser preview has none.

export type Permission = 'granted' | 'denied' | 'default';

export interface TolvardBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
  notification: {
    permission(): Promise<Permission>;
    requestPermission(): Promise<Permission>;
    show(title: string, body: string): void;
  };
}

declare global {
  interface Window {
    __TOLVARD_BRIDGE__?: TolvardBridge;
  }
}

const bridge: TolvardBridge | undefined =
  typeof window !== 'undefined' ? window.__TOLVARD_BRIDGE__ : undefined;

export const IN_SHELL = bridge !== undefined;

/** The text of a failure, whatever shape the host rejected with. */
export function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return String(e);
}

export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  if (!bridge) throw '浏览器预览中不可用';
  try {
    return (await bridge.invoke(command, args)) as T;
  } catch (e) {
    throw errorText(e);
  }
}

export function listen(event: string, handler: (payload: unknown) => void): () => void {
  if (!bridge) return () => {};
  return bridge.listen(event, handler);
}

export const notifications = {
  permission(): Promise<Permission> {
    return bridge ? bridge.notification.permission() : Promise.resolve('denied');
  },
  requestPermission(): Promise<Permission> {
    return bridge ? bridge.notification.requestPermission() : Promise.resolve('denied');
  },
  show(title: string, body: string): void {
    bridge?.notification.show(title, body);
  },
};

import { useSyncExternalStore } from 'react';
import { DARK_QUERY, systemPrefersDark } from '../appearance';

function subscribe(onChange: () => void): () => void {
  const media = typeof matchMedia === 'function' ? matchMedia(DARK_QUERY) : null;
  media?.addEventListener('change', onChange);
  return () => media?.removeEventListener('change', onChange);
}

/** Whether the desktop asks for dark colours, following its changes. */
export function useSystemDark(): boolean {
  return useSyncExternalStore(subscribe, systemPrefersDark);
}

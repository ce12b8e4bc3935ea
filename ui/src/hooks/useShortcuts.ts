import { useEffect } from 'react';
import { buildComposeInit } from '../compose/composeInit';
import { mailStore } from '../state/mailStore';
import { settingsStore } from '../state/settings';
import { composeAccountFor, selectedMail } from '../state/selectors';

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT';
}

export function handleShortcut(e: KeyboardEvent): void {
  const s = mailStore.getState();
  const reading = s.focused;
  if (e.key === 'Escape') {
    if (s.settingsOpen) {
      s.setSettings(false);
      e.preventDefault();
    } else if (reading && !s.compose && !s.addAccountOpen) {
      s.setFocused(false);
      e.preventDefault();
    }
    return;
  }
  if (isEditable(e.target)) return;
  if (e.ctrlKey && !e.altKey && e.key.toLowerCase() === 'b') {
    e.preventDefault();
    if (e.shiftKey) s.setFocused(!reading);
    else settingsStore.getState().set({ sidebarCollapsed: !settingsStore.getState().sidebarCollapsed });
    return;
  }
  if (e.ctrlKey || e.metaKey || e.altKey || s.compose || s.addAccountOpen || s.settingsOpen) return;
  if (e.key === 'F5') {
    e.preventDefault();
    void s.sync();
    return;
  }
  const selected = selectedMail(s);
  const account = composeAccountFor(s, selected);
  const signature = (id: string) => settingsStore.getState().signatures[id] ?? '';
  const key = e.key.toLowerCase();
  const act = (f: () => void) => {
    e.preventDefault();
    f();
  };
  if (key === 'c') {
    if (account) act(() => s.openCompose(buildComposeInit('new', account, signature(account.id))));
  } else if (key === '/') {
    act(() => {
      s.setFocused(false);
      requestAnimationFrame(() => document.getElementById('search-box')?.focus());
    });
  } else if (key === 'j') {
    act(() => s.step(1));
  } else if (key === 'k') {
    act(() => s.step(-1));
  } else if (selected && account) {
    if (key === 'r') {
      act(() =>
        s.openCompose(buildComposeInit(e.shiftKey ? 'replyAll' : 'reply', account, signature(account.id), selected)),
      );
    } else if (key === 'f') {
      act(() => s.openCompose(buildComposeInit('forward', account, signature(account.id), selected)));
    } else if (key === 's') {
      act(() => s.toggleStar(selected.id));
    } else if (e.key === 'Delete') {
      act(() => void s.remove(selected.id));
    }
  }
}

export function useShortcuts(): void {
  useEffect(() => {
    window.addEventListener('keydown', handleShortcut);
    return () => window.removeEventListener('keydown', handleShortcut);
  }, []);
}

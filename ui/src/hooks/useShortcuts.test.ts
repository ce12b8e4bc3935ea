import { beforeEach, describe, expect, it } from 'vitest';
import { mailStore } from '../state/mailStore';
import { settingsStore } from '../state/settings';
import { handleShortcut } from './useShortcuts';

// The preview's demo data: account "qq" with five inbox mails.
const initial = { ...mailStore.getState() };
const st = () => mailStore.getState();

function press(key: string, opts: KeyboardEventInit = {}, target: HTMLElement = document.body) {
  const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...opts });
  Object.defineProperty(e, 'target', { value: target });
  handleShortcut(e);
  return e.defaultPrevented;
}

function field(tag: 'input' | 'textarea' | 'select' | 'div') {
  const el = document.createElement(tag);
  if (tag === 'div') el.contentEditable = 'true';
  Object.defineProperty(el, 'isContentEditable', { value: tag === 'div' });
  document.body.appendChild(el);
  return el;
}

beforeEach(() => {
  mailStore.setState({ ...initial, deleting: new Set() });
  settingsStore.getState().set({ sidebarCollapsed: false });
});

describe('useShortcuts', () => {
  it.each(['input', 'textarea', 'select', 'div'] as const)('types into a %s instead of acting', (tag) => {
    expect(press('c', {}, field(tag))).toBe(false);
    expect(press('b', { ctrlKey: true }, field(tag))).toBe(false);
    expect(st().compose).toBeNull();
    expect(settingsStore.getState().sidebarCollapsed).toBe(false);
  });

  it('c opens a new message outside a field; j/k step through the list', () => {
    expect(press('c')).toBe(true);
    expect(st().compose).toMatchObject({ accountId: 'qq', to: '', subject: '' });
    st().closeCompose();
    st().select('qq|inbox|1');
    press('j');
    expect(st().selectedId).toBe('qq|inbox|2');
    press('K');
    expect(st().selectedId).toBe('qq|inbox|1');
  });

  it('Escape closes settings first, and leaves reading mode even from a field', () => {
    st().select('qq|inbox|1');
    st().setFocused(true);
    st().setSettings(true);
    press('Escape', {}, field('input'));
    expect(st().settingsOpen).toBe(false);
    expect(st().focused).toBe(true);
    press('Escape', {}, field('input'));
    expect(st().focused).toBe(false);
  });

  it('Escape keeps reading mode while the composer or the add-account dialog is open', () => {
    st().select('qq|inbox|1');
    st().setFocused(true);
    st().setAddAccount(true);
    press('Escape');
    expect(st().focused).toBe(true);
    expect(st().addAccountOpen).toBe(true);
  });

  it('Ctrl+B toggles the sidebar and is stored; Ctrl+Shift+B toggles reading mode', () => {
    press('b', { ctrlKey: true });
    expect(settingsStore.getState().sidebarCollapsed).toBe(true);
    st().select('qq|inbox|3');
    press('B', { ctrlKey: true, shiftKey: true });
    expect(st().focused).toBe(true);
  });

  it('letters do nothing while a dialog is open or with a modifier', () => {
    st().select('qq|inbox|2');
    st().setSettings(true);
    expect(press('s')).toBe(false);
    st().setSettings(false);
    expect(press('s', { altKey: true })).toBe(false);
    expect(st().mails.find((m) => m.id === 'qq|inbox|2')!.starred).toBe(false);
    expect(press('s')).toBe(true);
    expect(st().mails.find((m) => m.id === 'qq|inbox|2')!.starred).toBe(true);
  });

  it('r, Shift+R and f answer the selected mail', () => {
    st().select('qq|inbox|4');
    press('R', { shiftKey: true });
    expect(st().compose).toMatchObject({ subject: 'Re: 周末一起去看展吗？', to: 'liming@example.com' });
    st().closeCompose();
    press('f');
    expect(st().compose).toMatchObject({ subject: 'Fwd: 周末一起去看展吗？', to: '' });
  });
});

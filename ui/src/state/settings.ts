import { createStore } from '../lib/createStore';
import { IN_SHELL, invoke } from '../native';
import { applyAppearance } from '../appearance';

export type Theme = 'light' | 'dark' | 'system';
export type Density = 'comfortable' | 'compact';

export interface Settings {
  theme: Theme;
  density: Density;
  fontSize: number;
  notify: boolean;
  closeToTray: boolean;
  loadRemoteImages: boolean;
  signatures: Record<string, string>;
  sidebarWidth: number;
  listWidth: number;
  sidebarCollapsed: boolean;
}

export const SETTINGS_KEY = 'tolvard-mail.settings';

export const DEFAULT_SETTINGS: Settings = {
  theme: 'light',
  density: 'comfortable',
  fontSize: 14,
  notify: true,
  closeToTray: true,
  loadRemoteImages: false,
  signatures: {},
  sidebarWidth: 256,
  listWidth: 384,
  sidebarCollapsed: false,
};

const isNumber = (v: unknown) => typeof v === 'number' && Number.isFinite(v);
const isFlag = (v: unknown) => typeof v === 'boolean';
const isTextMap = (v: unknown) =>
  typeof v === 'object' && v !== null && !Array.isArray(v) &&
  Object.values(v).every((x) => typeof x === 'string');

// A stored object can parse and still hold the wrong types (an older page, a
// hand edit): each known key is taken only when its type fits.
const VALID: { [K in keyof Settings]: (v: unknown) => boolean } = {
  theme: (v) => v === 'light' || v === 'dark' || v === 'system',
  density: (v) => v === 'comfortable' || v === 'compact',
  fontSize: isNumber,
  notify: isFlag,
  closeToTray: isFlag,
  loadRemoteImages: isFlag,
  signatures: isTextMap,
  sidebarWidth: isNumber,
  listWidth: isNumber,
  sidebarCollapsed: isFlag,
};

export function parseSettings(text: string | null): Settings {
  let stored: unknown;
  try {
    stored = text === null ? {} : JSON.parse(text);
  } catch {
    return { ...DEFAULT_SETTINGS };
  }
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) {
    return { ...DEFAULT_SETTINGS };
  }
  const result: Record<string, unknown> = { ...DEFAULT_SETTINGS };
  for (const [key, value] of Object.entries(stored)) {
    const check = VALID[key as keyof Settings];
    if (!check || check(value)) result[key] = value;
  }
  return result as unknown as Settings;
}

function readStored(): string | null {
  try {
    return localStorage.getItem(SETTINGS_KEY);
  } catch {
    return null;
  }
}

export interface SettingsState extends Settings {
  set(partial: Partial<Settings>): void;
  setSignature(accountId: string, text: string): void;
}

export function settingsOf(s: SettingsState): Settings {
  const { set: _set, setSignature: _sig, ...rest } = s;
  return rest;
}

function saveSettings(s: SettingsState) {
  try {
    localStorage.setItem(SETTINGS_KEY, JSON.stringify(settingsOf(s)));
  } catch {
    // A full or refused storage must not stop the change from taking effect.
  }
}

export const settingsStore = createStore<SettingsState>((setState, get) => ({
  ...parseSettings(readStored()),
  set(partial) {
    setState(partial);
    saveSettings(get());
    applyAppearance(get());
    if ('closeToTray' in partial && IN_SHELL) {
      invoke('set_close_to_tray', { on: partial.closeToTray }).catch(() => {});
    }
  },
  setSignature(accountId, text) {
    setState((s) => ({ signatures: { ...s.signatures, [accountId]: text } }));
    saveSettings(get());
  },
}));

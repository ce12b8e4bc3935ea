import { afterEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS, parseSettings, SETTINGS_KEY, settingsStore } from './settings';

describe('parseSettings', () => {
  it.each([
    ['missing', null, DEFAULT_SETTINGS],
    ['not JSON', '{oops', DEFAULT_SETTINGS],
    ['not an object', '[1,2]', DEFAULT_SETTINGS],
    ['a known key of the wrong type', '{"signatures":null,"fontSize":"16","theme":"blue","notify":0}', DEFAULT_SETTINGS],
    ['good keys and an unknown one', '{"theme":"dark","fontSize":16,"signatures":{"a":"s"},"extra":[1]}', {
      ...DEFAULT_SETTINGS, theme: 'dark', fontSize: 16, signatures: { a: 's' }, extra: [1],
    }],
  ])('%s', (_n, text, expected) => {
    expect(parseSettings(text)).toEqual(expected);
  });
});

describe('settingsStore', () => {
  afterEach(() => vi.restoreAllMocks());

  it('stores the whole state and applies the appearance', () => {
    settingsStore.getState().set({ density: 'compact', fontSize: 16 });
    expect(JSON.parse(localStorage.getItem(SETTINGS_KEY)!)).toMatchObject({ density: 'compact', fontSize: 16, theme: 'light' });
    expect(document.documentElement.dataset.density).toBe('compact');
    expect(document.documentElement.style.getPropertyValue('--base-font')).toBe('16px');
  });

  it('a failed storage write does not stop the change', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    settingsStore.getState().set({ theme: 'dark' });
    expect(settingsStore.getState().theme).toBe('dark');
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    settingsStore.getState().setSignature('a', 'x');
    expect(settingsStore.getState().signatures).toEqual({ a: 'x' });
  });
});

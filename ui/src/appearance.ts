export interface Appearance {
  theme: 'light' | 'dark' | 'system';
  density: 'comfortable' | 'compact';
  fontSize: number;
}

export const DARK_QUERY = '(prefers-color-scheme: dark)';

export function systemPrefersDark(): boolean {
  return typeof matchMedia === 'function' && matchMedia(DARK_QUERY).matches;
}

export function applyAppearance(s: Appearance): void {
  const root = document.documentElement;
  const dark = s.theme === 'dark' || (s.theme === 'system' && systemPrefersDark());
  if (root.classList.contains('dark') !== dark) {
    // Colours would otherwise animate through every button's transition.
    root.classList.add('no-transitions');
    root.classList.toggle('dark', dark);
    void root.offsetHeight;
    requestAnimationFrame(() => root.classList.remove('no-transitions'));
  }
  root.dataset.density = s.density;
  root.style.setProperty('--base-font', `${s.fontSize}px`);
}

import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { expect, it, vi } from 'vitest';
import { account } from '../test/fixtures';
import { installScriptedBridge } from '../test/scriptedBridge';

const bridge = installScriptedBridge();
localStorage.setItem('tolvard-mail.settings', JSON.stringify({ closeToTray: false, theme: 'dark' }));
const { useStartup } = await import('./App');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Probe() {
  useStartup();
  return null;
}

it('start-up pushes close-to-tray, loads, and syncs on the timer, focus and new-mail until unmounted', async () => {
  vi.useFakeTimers();
  bridge.on('list_accounts', () => [account('a@x.com')]);
  bridge.on('cached_folder', () => []);
  bridge.on('fetch_folder', () => []);
  const root = createRoot(document.createElement('div'));
  await act(async () => root.render(<Probe />));
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(document.documentElement.classList.contains('dark')).toBe(true);
  expect(bridge.calls.slice(0, 2)).toEqual([
    { command: 'set_close_to_tray', args: { on: false } },
    { command: 'list_accounts', args: {} },
  ]);
  const fetches = () => bridge.commands().filter((c) => c === 'fetch_folder').length;
  expect(fetches()).toBe(1);

  await act(async () => bridge.emit('new-mail', 'a@x.com'));
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(fetches()).toBe(2);
  await act(async () => void window.dispatchEvent(new Event('focus')));
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(fetches()).toBe(3);
  await act(() => vi.advanceTimersByTimeAsync(60_000));
  expect(fetches()).toBe(4);

  await act(async () => root.unmount());
  bridge.emit('new-mail', 'a@x.com');
  window.dispatchEvent(new Event('focus'));
  await vi.advanceTimersByTimeAsync(120_000);
  expect(fetches()).toBe(4);
  vi.useRealTimers();
});

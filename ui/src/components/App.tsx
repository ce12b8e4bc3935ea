import { useEffect } from 'react';
import { useLastNonNull } from '../hooks/useLastNonNull';
import { applyAppearance, DARK_QUERY } from '../appearance';
import { useClosingTransition } from '../hooks/useClosingTransition';
import { usePaneWidths } from '../hooks/usePaneWidths';
import { useShortcuts } from '../hooks/useShortcuts';
import { useStore } from '../lib/createStore';
import { LIST_WIDTHS, SIDEBAR_WIDTHS } from '../lib/constants';
import { IN_SHELL, invoke, listen } from '../native';
import { mailStore } from '../state/mailStore';
import { settingsStore } from '../state/settings';
import { AddAccountDialog } from './AddAccountDialog';
import { ColumnResizer } from './ColumnResizer';
import { ComposeHost } from './ComposeHost';
import { MailList } from './MailList';
import { ReaderPane } from './ReaderPane';
import { SettingsDialog } from './SettingsDialog';
import { Sidebar } from './Sidebar';

export function useStartup() {
  useEffect(() => {
    applyAppearance(settingsStore.getState());
    const media = window.matchMedia?.(DARK_QUERY);
    const onScheme = () => applyAppearance(settingsStore.getState());
    media?.addEventListener('change', onScheme);
    if (IN_SHELL) invoke('set_close_to_tray', { on: settingsStore.getState().closeToTray }).catch(() => {});
    void mailStore.getState().init();
    const sync = () => void mailStore.getState().sync({ notify: true });
    const timer = setInterval(sync, 60_000);
    window.addEventListener('focus', sync);
    const unlisten = IN_SHELL ? listen('new-mail', sync) : () => {};
    return () => {
      media?.removeEventListener('change', onScheme);
      clearInterval(timer);
      window.removeEventListener('focus', sync);
      unlisten();
    };
  }, []);
}

function ErrorBanner() {
  const error = useStore(mailStore, (s) => s.error);
  const syncing = useStore(mailStore, (s) => s.syncing);
  if (error === null) return null;
  return (
    <div
      role="alert"
      className="fade flex shrink-0 items-center gap-3 border-b border-danger/30 bg-danger/10 px-4 py-2 text-danger"
    >
      <span className="min-w-0 flex-1 truncate" title={error}>
        {error}（已缓存的邮件仍可阅读）
      </span>
      <button
        className="shrink-0 rounded-md border border-danger/40 px-3 py-1 text-sm hover:bg-danger/10"
        disabled={syncing}
        onClick={() => void mailStore.getState().sync()}
      >
        {syncing ? '重试中…' : '重试'}
      </button>
    </div>
  );
}

function Toast() {
  const toast = useStore(mailStore, (s) => s.toast);
  const { mounted, closing } = useClosingTransition(toast !== null);
  const last = useLastNonNull(toast);
  if (!mounted) return null;
  return (
    <div className="pointer-events-none fixed inset-x-0 bottom-6 z-50 flex justify-center">
      <div
        role="status"
        className={`toast max-w-xl rounded-lg bg-ink px-4 py-2 text-sm text-panel shadow-lg ${closing ? 'closing' : ''}`}
      >
        {last}
      </div>
    </div>
  );
}

export function App() {
  useStartup();
  useShortcuts();
  const focused = useStore(mailStore, (s) => s.focused);
  const selectedVisible = useStore(
    mailStore,
    (s) =>
      s.selectedId !== null &&
      (s.mails.some((m) => m.id === s.selectedId) || !!s.searchResults?.some((m) => m.id === s.selectedId)),
  );
  const reading = focused && selectedVisible;
  useEffect(() => {
    if (focused && !selectedVisible) mailStore.getState().setFocused(false);
  }, [focused, selectedVisible]);
  const collapsed = useStore(settingsStore, (s) => s.sidebarCollapsed);
  const widths = usePaneWidths(reading);
  const set = settingsStore.getState().set;

  return (
    <div className="flex h-full flex-col">
      <ErrorBanner />
      <div className="flex min-h-0 flex-1">
        <Sidebar width={widths.sidebar} />
        {!collapsed && (
          <ColumnResizer
            label="调整导航栏宽度"
            width={widths.sidebar}
            min={SIDEBAR_WIDTHS.min}
            max={widths.maxSidebar}
            onResize={(w) => set({ sidebarWidth: w })}
            onReset={() => set({ sidebarWidth: SIDEBAR_WIDTHS.default })}
          />
        )}
        <div
          data-column="list"
          className={`col-anim shrink-0 overflow-hidden ${reading ? 'invisible opacity-0' : ''}`}
          style={{ width: reading ? 0 : widths.list }}
          inert={reading}
        >
          <MailList width={widths.list} />
        </div>
        {!reading && (
          <ColumnResizer
            label="调整邮件列表宽度"
            width={widths.list}
            min={LIST_WIDTHS.min}
            max={widths.maxList}
            onResize={(w) => set({ listWidth: w })}
            onReset={() => set({ listWidth: LIST_WIDTHS.default })}
          />
        )}
        <ReaderPane reading={reading} />
      </div>
      <ComposeHost />
      <AddAccountDialog />
      <SettingsDialog />
      <Toast />
    </div>
  );
}

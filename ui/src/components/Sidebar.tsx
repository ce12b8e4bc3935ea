import { Layers, Menu, Moon, Plus, Settings as SettingsIcon, SquarePen, Sun } from 'lucide-react';
import type { ReactNode } from 'react';
import { buildComposeInit } from '../compose/composeInit';
import { useSystemDark } from '../hooks/useSystemDark';
import { useStore } from '../lib/createStore';
import { FOLDERS } from '../lib/constants';
import { mailStore } from '../state/mailStore';
import { scopeAccountIds } from '../state/model';
import { settingsStore } from '../state/settings';
import { Avatar } from './Avatar';

function useUnreadCount(): number {
  return useStore(mailStore, (s) => {
    const ids = new Set(scopeAccountIds(s));
    return s.mails.filter((m) => m.folder === 'inbox' && m.unread && ids.has(m.accountId)).length;
  });
}

function openNewCompose() {
  const s = mailStore.getState();
  const account = s.accounts.find((a) => a.id === s.accountId) ?? s.accounts[0];
  if (!account) return;
  s.openCompose(buildComposeInit('new', account, settingsStore.getState().signatures[account.id] ?? ''));
}

// Names and does the opposite of what is shown, also under "跟随系统",
// which a click leaves.
function ThemeButton({ rail }: { rail: boolean }) {
  const theme = useStore(settingsStore, (s) => s.theme);
  const systemDark = useSystemDark();
  const dark = theme === 'dark' || (theme === 'system' && systemDark);
  const title = dark ? '切换到浅色' : '切换到深色';
  const Icon = dark ? Sun : Moon;
  return (
    <button
      title={title}
      aria-label={title}
      className={`flex shrink-0 items-center justify-center rounded-lg text-muted hover:bg-hover hover:text-ink ${rail ? 'h-10 w-10' : 'h-9 w-9'}`}
      onClick={() => settingsStore.getState().set({ theme: dark ? 'light' : 'dark' })}
    >
      <Icon size={18} />
    </button>
  );
}

function RailButton(props: { title: string; active?: boolean; onClick(): void; disabled?: boolean; children: ReactNode }) {
  return (
    <button
      title={props.title}
      aria-label={props.title}
      disabled={props.disabled}
      onClick={props.onClick}
      className={`relative flex h-10 w-10 shrink-0 items-center justify-center rounded-lg disabled:opacity-40 ${
        props.active ? 'bg-accent-soft text-accent' : 'text-muted hover:bg-hover hover:text-ink'
      }`}
    >
      {props.children}
    </button>
  );
}

export function Sidebar({ width }: { width: number }) {
  const collapsed = useStore(settingsStore, (s) => s.sidebarCollapsed);
  const accounts = useStore(mailStore, (s) => s.accounts);
  const accountId = useStore(mailStore, (s) => s.accountId);
  const folder = useStore(mailStore, (s) => s.folder);
  const unread = useUnreadCount();
  const st = mailStore.getState();
  const noAccount = accounts.length === 0;
  const toggle = () => settingsStore.getState().set({ sidebarCollapsed: !collapsed });

  if (collapsed) {
    return (
      <nav className="flex shrink-0 flex-col items-center gap-1 overflow-y-auto border-r border-line bg-sidebar py-3" style={{ width }}>
        <RailButton title="展开导航栏（Ctrl+B）" onClick={toggle}>
          <Menu size={18} />
        </RailButton>
        {accounts.length > 1 && (
          <RailButton title="全部账号" active={accountId === 'all'} onClick={() => st.setAccount('all')}>
            <Layers size={18} />
          </RailButton>
        )}
        {accounts.map((a) => (
          <RailButton key={a.id} title={a.address} active={accountId === a.id} onClick={() => st.setAccount(a.id)}>
            <Avatar name={a.name} color={a.color} size={28} />
          </RailButton>
        ))}
        <RailButton title="添加邮箱" onClick={() => st.setAddAccount(true)}>
          <Plus size={18} />
        </RailButton>
        <RailButton title="写邮件（C）" disabled={noAccount} onClick={openNewCompose}>
          <SquarePen size={18} />
        </RailButton>
        <div className="my-1 h-px w-8 bg-line" />
        {FOLDERS.map((f) => (
          <RailButton key={f.kind} title={f.label} active={folder === f.kind} onClick={() => st.setFolder(f.kind)}>
            <f.icon size={18} />
            {f.kind === 'inbox' && unread > 0 && (
              <span className="absolute top-2 right-2 h-2 w-2 rounded-full bg-accent" />
            )}
          </RailButton>
        ))}
        <div className="flex-1" />
        <ThemeButton rail />
        <RailButton title="设置" onClick={() => st.setSettings(true)}>
          <SettingsIcon size={18} />
        </RailButton>
      </nav>
    );
  }

  const entry = (active: boolean) =>
    `flex w-full items-center gap-3 rounded-lg px-3 py-2 text-left ${active ? 'bg-accent-soft text-accent' : 'hover:bg-hover'}`;

  return (
    <nav className="flex shrink-0 flex-col overflow-hidden border-r border-line bg-sidebar" style={{ width }}>
      {/* At a low window the entries keep their height and the list scrolls. */}
      <div className="flex min-h-0 flex-1 flex-col gap-1 overflow-y-auto p-3 *:shrink-0">
        <button
          title="收起导航栏（Ctrl+B）"
          aria-label="收起导航栏（Ctrl+B）"
          className="mb-1 flex h-9 w-9 items-center justify-center rounded-lg text-muted hover:bg-hover hover:text-ink"
          onClick={toggle}
        >
          <Menu size={18} />
        </button>
        {accounts.length > 1 && (
          <button className={entry(accountId === 'all')} onClick={() => st.setAccount('all')}>
            <span className="flex h-9 w-9 shrink-0 items-center justify-center rounded-full bg-accent text-white">
              <Layers size={18} />
            </span>
            <span className="min-w-0">
              <span className="block truncate font-semibold">全部账号</span>
              <span className="block truncate text-xs text-muted">统一收件箱</span>
            </span>
          </button>
        )}
        {accounts.map((a) => (
          <button key={a.id} className={entry(accountId === a.id)} onClick={() => st.setAccount(a.id)}>
            <Avatar name={a.name} color={a.color} />
            <span className="min-w-0">
              <span className="block truncate font-semibold">{a.name}</span>
              <span className="block truncate text-xs text-muted">{a.address}</span>
            </span>
          </button>
        ))}
        <button className="flex w-full items-center gap-2 rounded-lg px-3 py-2 text-muted hover:bg-hover hover:text-ink" onClick={() => st.setAddAccount(true)}>
          <Plus size={16} /> 添加邮箱
        </button>
        <button
          className="my-2 flex w-full items-center justify-center gap-2 rounded-lg bg-accent px-3 py-2.5 font-medium text-white shadow-sm hover:opacity-90 disabled:opacity-40"
          disabled={noAccount}
          onClick={openNewCompose}
        >
          <SquarePen size={16} /> 写邮件
        </button>
        {FOLDERS.map((f) => (
          <button key={f.kind} className={entry(folder === f.kind)} onClick={() => st.setFolder(f.kind)}>
            <f.icon size={17} className="shrink-0" />
            <span className="flex-1 truncate">{f.label}</span>
            {f.kind === 'inbox' && unread > 0 && (
              <span className="rounded-full bg-accent px-2 text-xs leading-5 text-white">{unread}</span>
            )}
          </button>
        ))}
      </div>
      <div className="flex items-center gap-1 border-t border-line p-3">
        <ThemeButton rail={false} />
        <button className="flex h-9 items-center gap-2 rounded-lg px-3 text-muted hover:bg-hover hover:text-ink" onClick={() => st.setSettings(true)}>
          <SettingsIcon size={17} /> 设置
        </button>
      </div>
    </nav>
  );
}

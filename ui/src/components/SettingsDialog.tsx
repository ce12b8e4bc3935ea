import { Bell, Info, Keyboard, Palette, PenLine, Shield, Users, X, type LucideIcon } from 'lucide-react';
import { useState, version as reactVersion } from 'react';
import { useStore } from '../lib/createStore';
import { errorText } from '../native';
import { mailStore } from '../state/mailStore';
import { settingsStore, type Density, type Theme } from '../state/settings';
import { Avatar } from './Avatar';
import { SegmentedControl, SettingRow, ToggleSwitch } from './controls';
import { Overlay } from './Overlay';

type SectionKey = 'accounts' | 'appearance' | 'notify' | 'signature' | 'privacy' | 'keys' | 'about';

export const SETTINGS_SECTIONS: { key: SectionKey; label: string; icon: LucideIcon }[] = [
  { key: 'accounts', label: '账号', icon: Users },
  { key: 'appearance', label: '外观', icon: Palette },
  { key: 'notify', label: '通知', icon: Bell },
  { key: 'signature', label: '签名', icon: PenLine },
  { key: 'privacy', label: '隐私与安全', icon: Shield },
  { key: 'keys', label: '快捷键', icon: Keyboard },
  { key: 'about', label: '关于', icon: Info },
];

export const SHORTCUTS: [string, string][] = [
  ['C', '写新邮件'],
  ['R', '回复当前邮件'],
  ['Shift + R', '全部回复'],
  ['F', '转发'],
  ['Delete', '删除当前邮件'],
  ['Ctrl+B', '收起 / 展开导航栏'],
  ['Ctrl+Shift+B', '专注阅读 / 返回列表'],
  ['J / K', '下一封 / 上一封'],
  ['S', '加/取消星标'],
  ['/', '聚焦搜索框'],
  ['F5', '立即同步'],
  ['Esc', '关闭弹窗 / 退出专注阅读'],
];

const heading = 'mb-2 text-lg font-semibold';

function AccountsSection() {
  const accounts = useStore(mailStore, (s) => s.accounts);
  const remove = async (id: string, address: string) => {
    if (!window.confirm(`移除账号 ${address}？\n只会删除本机缓存和已保存的授权码，不影响服务器上的邮件。`)) return;
    try {
      await mailStore.getState().removeAccount(id);
    } catch (e) {
      mailStore.getState().showToast(`移除失败：${errorText(e)}`);
    }
  };
  return (
    <>
      <h3 className={heading}>账号</h3>
      {accounts.map((a) => (
        <div key={a.id} className="flex items-center gap-3 border-b border-line py-3">
          <Avatar name={a.name} color={a.color} />
          <div className="min-w-0 flex-1">
            <div className="truncate font-medium">{a.name}</div>
            <div className="truncate text-sm text-muted">{a.address}</div>
          </div>
          <button className="rounded-lg border border-line px-3 py-1 text-sm hover:border-danger hover:text-danger" onClick={() => void remove(a.id, a.address)}>
            移除
          </button>
        </div>
      ))}
      <button
        className="mt-4 rounded-lg bg-accent px-4 py-2 text-sm text-white hover:opacity-90"
        onClick={() => {
          mailStore.getState().setSettings(false);
          mailStore.getState().setAddAccount(true);
        }}
      >
        添加账号
      </button>
      <p className="mt-3 text-xs text-muted">授权码失效时，移除账号后重新添加即可。</p>
    </>
  );
}

function AppearanceSection() {
  const theme = useStore(settingsStore, (s) => s.theme);
  const density = useStore(settingsStore, (s) => s.density);
  const fontSize = useStore(settingsStore, (s) => s.fontSize);
  const set = settingsStore.getState().set;
  return (
    <>
      <h3 className={heading}>外观</h3>
      <SettingRow title="主题">
        <SegmentedControl<Theme> value={theme} options={[['light', '浅色'], ['dark', '深色'], ['system', '跟随系统']]} onChange={(v) => set({ theme: v })} />
      </SettingRow>
      <SettingRow title="列表密度" description="紧凑模式一屏能看到更多邮件">
        <SegmentedControl<Density> value={density} options={[['comfortable', '舒适'], ['compact', '紧凑']]} onChange={(v) => set({ density: v })} />
      </SettingRow>
      <SettingRow title="字号" description={`当前 ${fontSize}px`}>
        <input type="range" aria-label="字号" min={12} max={18} step={1} value={fontSize} className="w-40 accent-[var(--accent)]" onChange={(e) => set({ fontSize: Number(e.target.value) })} />
      </SettingRow>
    </>
  );
}

function NotifySection() {
  const notify = useStore(settingsStore, (s) => s.notify);
  const closeToTray = useStore(settingsStore, (s) => s.closeToTray);
  const set = settingsStore.getState().set;
  return (
    <>
      <h3 className={heading}>通知</h3>
      <SettingRow title="新邮件通知" description="收到新邮件时弹出桌面系统通知">
        <ToggleSwitch label="新邮件通知" on={notify} onChange={(v) => set({ notify: v })} />
      </SettingRow>
      <SettingRow title="关闭窗口时最小化到托盘" description="关闭后仍在后台收信；从托盘图标右键退出才会真正关闭">
        <ToggleSwitch label="关闭窗口时最小化到托盘" on={closeToTray} onChange={(v) => set({ closeToTray: v })} />
      </SettingRow>
    </>
  );
}

function SignatureSection({ chosen, setChosen }: { chosen: string; setChosen(id: string): void }) {
  const accounts = useStore(mailStore, (s) => s.accounts);
  const signatures = useStore(settingsStore, (s) => s.signatures);
  const account = accounts.find((a) => a.id === chosen) ?? accounts[0];
  return (
    <>
      <h3 className={heading}>签名</h3>
      <p className="mb-4 text-sm text-muted">写新邮件、回复和转发时自动插入，每个账号一份。</p>
      {accounts.length > 1 && (
        <select
          aria-label="签名账号"
          className="mb-3 rounded-lg border border-line bg-panel px-3 py-2"
          value={account?.id}
          onChange={(e) => setChosen(e.target.value)}
        >
          {accounts.map((a) => (
            <option key={a.id} value={a.id}>
              {a.address}
            </option>
          ))}
        </select>
      )}
      {account && (
        <textarea
          key={account.id}
          aria-label="签名"
          className="selectable h-40 w-full resize-none rounded-lg border border-line bg-transparent p-3 outline-none focus:border-accent"
          placeholder="张三 | 产品经理"
          defaultValue={signatures[account.id] ?? ''}
          onChange={(e) => settingsStore.getState().setSignature(account.id, e.target.value)}
        />
      )}
    </>
  );
}

function PrivacySection() {
  const loadRemoteImages = useStore(settingsStore, (s) => s.loadRemoteImages);
  return (
    <>
      <h3 className={heading}>隐私与安全</h3>
      <SettingRow title="自动加载远程图片" description="默认关闭：营销邮件常用远程图片追踪你是否打开了邮件">
        <ToggleSwitch label="自动加载远程图片" on={loadRemoteImages} onChange={(v) => settingsStore.getState().set({ loadRemoteImages: v })} />
      </SettingRow>
      <div className="mt-4 flex flex-col gap-1.5 text-sm text-muted">
        <p>· 邮件正文在沙箱中渲染，其中的脚本不会执行。</p>
        <p>· 邮箱授权码保存在系统密钥环（Secret Service），不写入任何文件。</p>
        <p>· 邮件缓存保存在本机应用数据目录，移除账号时一并清除。</p>
      </div>
    </>
  );
}

function KeysSection() {
  return (
    <>
      <h3 className={heading}>快捷键</h3>
      {SHORTCUTS.map(([key, text]) => (
        <div key={key} className="flex items-center border-b border-line py-2.5">
          <span className="flex-1">{text}</span>
          <kbd className="rounded-md border border-line bg-hover px-2 py-0.5 font-mono text-xs shadow-sm">{key}</kbd>
        </div>
      ))}
    </>
  );
}

function AboutSection() {
  return (
    <>
      <h3 className={heading}>关于</h3>
      <div className="flex flex-col gap-2 text-sm">
        <p className="font-medium">Tolvard Mail 0.1.0</p>
        <p className="text-muted">
          基于 WebKitGTK 2（GTK 3）与 React {reactVersion.split('.')[0]} 构建，通过标准 IMAP / SMTP 协议收发邮件。
        </p>
        <p className="text-muted">QQ、163、126 邮箱使用授权码登录。</p>
      </div>
    </>
  );
}

export function SettingsDialog() {
  const open = useStore(mailStore, (s) => s.settingsOpen);
  const [section, setSection] = useState<SectionKey>('accounts');
  const [signatureAccount, setSignatureAccount] = useState('');
  return (
    <Overlay open={open} label="设置" panelClass="flex h-[600px] max-h-full w-[860px] max-w-full overflow-hidden">
      <nav className="flex w-52 shrink-0 flex-col gap-1 border-r border-line bg-sidebar p-3">
        <h2 className="px-3 pt-1 pb-3 text-lg font-semibold">设置</h2>
        {SETTINGS_SECTIONS.map((s) => (
          <button
            key={s.key}
            aria-current={s.key === section}
            className={`flex items-center gap-2 rounded-lg px-3 py-2 text-left ${s.key === section ? 'bg-accent-soft text-accent' : 'hover:bg-hover'}`}
            onClick={() => setSection(s.key)}
          >
            <s.icon size={16} /> {s.label}
          </button>
        ))}
      </nav>
      <div className="relative min-w-0 flex-1 overflow-y-auto p-8">
        <button aria-label="关闭" className="absolute top-4 right-4 flex h-8 w-8 items-center justify-center rounded-lg text-muted hover:bg-hover" onClick={() => mailStore.getState().setSettings(false)}>
          <X size={18} />
        </button>
        <div key={section} className="fade-in">
          {section === 'accounts' && <AccountsSection />}
          {section === 'appearance' && <AppearanceSection />}
          {section === 'notify' && <NotifySection />}
          {section === 'signature' && <SignatureSection chosen={signatureAccount} setChosen={setSignatureAccount} />}
          {section === 'privacy' && <PrivacySection />}
          {section === 'keys' && <KeysSection />}
          {section === 'about' && <AboutSection />}
        </div>
      </div>
    </Overlay>
  );
}

import { Eye, EyeOff, Loader2, X } from 'lucide-react';
import { useState } from 'react';
import { useStore } from '../lib/createStore';
import type { AccountConfig } from '../lib/records';
import { errorText } from '../native';
import { mailStore } from '../state/mailStore';
import { Overlay } from './Overlay';
import { PROVIDER_PRESETS } from './presets';

/** The account name of a custom server: the typed address between its first "@" and the next. */
export const customAccountName = (address: string) => address.split('@')[1] ?? '';

const field = 'w-full rounded-lg border border-line bg-transparent px-3 py-2 outline-none focus:border-accent';

export function AddAccountDialog() {
  const open = useStore(mailStore, (s) => s.addAccountOpen);
  const hasAccounts = useStore(mailStore, (s) => s.accounts.length > 0);
  const [presetKey, setPresetKey] = useState('qq');
  const [address, setAddress] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState('');
  const [reveal, setReveal] = useState(false);
  const [testing, setTesting] = useState(false);
  const [custom, setCustom] = useState({ imap_host: '', imap_port: '993', smtp_host: '', smtp_port: '465' });
  const preset = PROVIDER_PRESETS.find((p) => p.key === presetKey)!;
  const isCustom = preset.key === 'custom';
  // Ports are typed as text and read as numbers; letters give NaN, which the
  // native side refuses with its argument error.
  const servers = isCustom
    ? { ...custom, imap_port: Number(custom.imap_port), smtp_port: Number(custom.smtp_port) }
    : preset;
  const ready =
    address.includes('@') && password !== '' && servers.imap_host !== '' && servers.smtp_host !== '' && !testing;

  const submit = async () => {
    setTesting(true);
    setError('');
    const config: AccountConfig = {
      id: address.trim().toLowerCase(),
      name: isCustom ? customAccountName(address) : preset.name,
      address: address.trim(),
      imap_host: servers.imap_host,
      imap_port: servers.imap_port,
      smtp_host: servers.smtp_host,
      smtp_port: servers.smtp_port,
      save_sent_copy: !preset.autoSaveSent,
    };
    try {
      await mailStore.getState().addAccount(config, password);
      setPassword('');
    } catch (e) {
      setError(errorText(e));
    } finally {
      setTesting(false);
    }
  };

  return (
    <Overlay open={open} label="添加邮箱账号" panelClass="max-h-full w-[560px] max-w-full overflow-y-auto p-6">
      <div className="mb-5 flex items-center">
        <h2 className="flex-1 text-lg font-semibold">添加邮箱账号</h2>
        {hasAccounts && (
          <button aria-label="关闭" className="flex h-8 w-8 items-center justify-center rounded-lg text-muted hover:bg-hover" onClick={() => mailStore.getState().setAddAccount(false)}>
            <X size={18} />
          </button>
        )}
      </div>
      <div className="mb-4 grid grid-cols-3 gap-2">
        {PROVIDER_PRESETS.map((p) => (
          <button
            key={p.key}
            aria-pressed={p.key === presetKey}
            className={`rounded-lg border px-3 py-2 text-sm ${p.key === presetKey ? 'border-accent bg-accent-soft text-accent' : 'border-line hover:bg-hover'}`}
            onClick={() => setPresetKey(p.key)}
          >
            {p.name}
          </button>
        ))}
      </div>
      <div className="flex flex-col gap-3">
        <input className={field} placeholder="邮箱地址" value={address} onChange={(e) => setAddress(e.target.value)} autoComplete="off" />
        <div className="relative">
          <input
            className={`${field} pr-10`}
            type={reveal ? 'text' : 'password'}
            placeholder="授权码（不是登录密码）"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
            autoComplete="off"
          />
          <button
            aria-label={reveal ? '隐藏授权码' : '显示授权码'}
            className="absolute top-1/2 right-2 -translate-y-1/2 p-1 text-muted hover:text-ink"
            onClick={() => setReveal(!reveal)}
          >
            {reveal ? <EyeOff size={16} /> : <Eye size={16} />}
          </button>
        </div>
        <p className="text-xs text-muted">{preset.hint}</p>
        {isCustom ? (
          <div className="grid grid-cols-[1fr_96px] gap-2">
            <input className={field} placeholder="IMAP 服务器" value={custom.imap_host} onChange={(e) => setCustom({ ...custom, imap_host: e.target.value })} />
            <input className={field} placeholder="端口" aria-label="IMAP 端口" value={custom.imap_port} onChange={(e) => setCustom({ ...custom, imap_port: e.target.value })} />
            <input className={field} placeholder="SMTP 服务器" value={custom.smtp_host} onChange={(e) => setCustom({ ...custom, smtp_host: e.target.value })} />
            <input className={field} placeholder="端口" aria-label="SMTP 端口" value={custom.smtp_port} onChange={(e) => setCustom({ ...custom, smtp_port: e.target.value })} />
          </div>
        ) : (
          <p className="text-xs text-muted">
            IMAP {preset.imap_host}:{preset.imap_port}（SSL） · SMTP {preset.smtp_host}:{preset.smtp_port}
          </p>
        )}
        {error && (
          <div role="alert" className="rounded-lg bg-danger/10 px-3 py-2 text-sm text-danger">
            {error}
          </div>
        )}
        <button
          className="mt-1 flex items-center justify-center gap-2 rounded-lg bg-accent py-2.5 font-medium text-white hover:opacity-90 disabled:opacity-40"
          disabled={!ready}
          onClick={() => void submit()}
        >
          {testing && <Loader2 size={16} className="animate-spin" />}
          {testing ? '正在测试连接…' : '测试连接并添加'}
        </button>
      </div>
    </Overlay>
  );
}

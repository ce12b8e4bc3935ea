import { Paperclip, RefreshCw, Search } from 'lucide-react';
import { shallowEqual, useStore } from '../lib/createStore';
import { EMPTY_FOLDER_TEXT, LIST_FILTERS, type FolderKind } from '../lib/constants';
import { mailStore } from '../state/mailStore';
import { visibleMails } from '../state/visible';
import { MailRow } from './MailRow';

function SkeletonRow() {
  return (
    <div className="flex animate-pulse gap-3 border-b border-line px-4 py-3">
      <div className="h-9 w-9 shrink-0 rounded-full bg-hover" />
      <div className="flex flex-1 flex-col gap-2">
        <div className="h-3 w-1/3 rounded bg-hover" />
        <div className="h-3 w-2/3 rounded bg-hover" />
        <div className="h-3 w-full rounded bg-hover" />
      </div>
    </div>
  );
}

export function MailList({ width }: { width: number }) {
  const list = useStore(mailStore, visibleMails, shallowEqual);
  const syncing = useStore(mailStore, (s) => s.syncing);
  const lastSync = useStore(mailStore, (s) => s.lastSync);
  const query = useStore(mailStore, (s) => s.query);
  const filter = useStore(mailStore, (s) => s.filter);
  const folder = useStore(mailStore, (s) => s.folder);
  const onlyAttachments = useStore(mailStore, (s) => s.onlyAttachments);
  const st = mailStore.getState();
  const searching = query.trim() !== '';

  return (
    <section className="flex h-full flex-col border-r border-line bg-panel" style={{ width }} aria-label="邮件列表">
      <div className="flex items-center gap-2 px-3 pt-3">
        <button
          title={lastSync ? `上次同步 ${lastSync}（F5 刷新）` : '立即同步（F5）'}
          aria-label="同步"
          className="flex h-9 w-9 shrink-0 items-center justify-center rounded-lg text-muted hover:bg-hover hover:text-ink"
          onClick={() => void st.sync()}
        >
          <RefreshCw size={17} className={syncing ? 'animate-spin' : ''} />
        </button>
        <label className="flex h-9 min-w-0 flex-1 items-center gap-2 rounded-lg bg-hover px-3 text-muted focus-within:ring-2 focus-within:ring-accent/40">
          <Search size={16} className="shrink-0" />
          <input
            id="search-box"
            className="min-w-0 flex-1 bg-transparent text-ink outline-none placeholder:text-muted"
            placeholder="搜索邮件（/）"
            value={query}
            onChange={(e) => st.setQuery(e.target.value)}
          />
        </label>
      </div>
      <div className="flex items-center gap-1 border-b border-line px-3">
        {LIST_FILTERS.map((f) => (
          <button
            key={f.key}
            className={`no-press border-b-2 px-2 py-2 text-sm ${
              filter === f.key ? 'border-accent font-medium text-accent' : 'border-transparent text-muted hover:text-ink'
            }`}
            onClick={() => st.setFilter(f.key)}
          >
            {f.label}
          </button>
        ))}
        <div className="flex-1" />
        <button
          aria-pressed={onlyAttachments}
          className={`flex items-center gap-1 rounded-full border px-2 py-0.5 text-xs ${
            onlyAttachments ? 'border-accent bg-accent-soft text-accent' : 'border-line text-muted hover:text-ink'
          }`}
          onClick={() => st.setOnlyAttachments(!onlyAttachments)}
        >
          <Paperclip size={12} /> 有附件
        </button>
      </div>
      {searching && (
        <div className="border-b border-line px-4 py-2 text-xs text-muted">
          搜索“{query}”：{list.length} 个结果（仅限已同步到本地的邮件）
        </div>
      )}
      <div className="min-h-0 flex-1 overflow-y-auto" role="list">
        {list.length === 0 && syncing ? (
          Array.from({ length: 7 }, (_, i) => <SkeletonRow key={i} />)
        ) : list.length === 0 ? (
          <div className="flex flex-col items-center gap-2 pt-20 text-muted">
            <span className="text-4xl">📭</span>
            <span>{searching ? '没有找到匹配的邮件' : EMPTY_FOLDER_TEXT[folder as FolderKind]}</span>
          </div>
        ) : (
          list.map((m) => <MailRow key={m.id} mail={m} />)
        )}
      </div>
    </section>
  );
}

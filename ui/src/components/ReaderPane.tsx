import {
  ArrowLeft, ChevronDown, ChevronUp, Download, MailOpen, MailPlus, Maximize2, Paperclip, Pencil,
  Reply, ReplyAll, Forward, Trash2, type LucideIcon,
} from 'lucide-react';
import { buildComposeInit, type ComposeMode } from '../compose/composeInit';
import { withStoredDraft } from '../compose/storedDraft';
import { shallowEqual, useStore } from '../lib/createStore';
import { FOLDER_LABELS, type FolderKind } from '../lib/constants';
import { IN_SHELL, errorText, invoke } from '../native';
import { mailStore } from '../state/mailStore';
import type { UiMail } from '../state/model';
import { selectedMail } from '../state/selectors';
import { settingsStore } from '../state/settings';
import { visibleListAndIndex } from '../state/visible';
import { accountColor } from '../lib/format';
import { Avatar } from './Avatar';
import { MailBodyFrame } from './MailBodyFrame';

function ReaderToolbar() {
  const pos = useStore(
    mailStore,
    (s) => {
      const { list, index } = visibleListAndIndex(s);
      return { index, length: list.length };
    },
    shallowEqual,
  );
  const searching = useStore(mailStore, (s) => s.query.trim() !== '');
  const folder = useStore(mailStore, (s) => s.folder);
  const st = mailStore.getState();
  const nav = 'flex h-8 w-8 items-center justify-center rounded-lg text-muted hover:bg-hover hover:text-ink disabled:opacity-30';
  return (
    <div className="flex items-center gap-2 border-b border-line px-4 py-2">
      <button title="返回列表（Esc）" className="flex items-center gap-1 rounded-lg px-2 py-1 text-muted hover:bg-hover hover:text-ink" onClick={() => st.setFocused(false)}>
        <ArrowLeft size={16} /> {searching ? '搜索结果' : FOLDER_LABELS[folder as FolderKind]}
      </button>
      <div className="flex-1" />
      <span className="text-sm text-muted" aria-label="位置">
        {pos.index + 1} / {pos.length}
      </span>
      <button title="上一封（K）" aria-label="上一封（K）" className={nav} disabled={pos.index === 0} onClick={() => st.step(-1)}>
        <ChevronUp size={18} />
      </button>
      <button title="下一封（J）" aria-label="下一封（J）" className={nav} disabled={pos.index === pos.length - 1} onClick={() => st.step(1)}>
        <ChevronDown size={18} />
      </button>
    </div>
  );
}

function ActionButton({ icon: Icon, label, onClick, danger }: { icon: LucideIcon; label: string; onClick(): void; danger?: boolean }) {
  return (
    <button
      className={`flex items-center gap-1.5 rounded-lg border border-line px-3 py-1.5 text-sm hover:bg-hover ${danger ? 'hover:text-danger' : ''}`}
      onClick={onClick}
    >
      <Icon size={15} /> {label}
    </button>
  );
}

async function download(mail: UiMail, index: number) {
  const st = mailStore.getState();
  if (!IN_SHELL) {
    st.showToast('浏览器预览中无法下载附件');
    return;
  }
  try {
    const path = await invoke<string>('download_attachment', {
      accountId: mail.accountId,
      folder: mail.folder,
      uid: mail.uid,
      index,
    });
    st.showToast(`已保存到 ${path}`);
  } catch (e) {
    st.showToast(`下载失败：${errorText(e)}`);
  }
}

function MailView({ mail, reading }: { mail: UiMail; reading: boolean }) {
  const st = mailStore.getState();
  const accounts = useStore(mailStore, (s) => s.accounts);
  const account = accounts.find((a) => a.id === mail.accountId) ?? accounts[0];
  const compose = (mode: ComposeMode) => {
    if (!account) return;
    st.openCompose(buildComposeInit(mode, account, settingsStore.getState().signatures[account.id] ?? '', mail));
  };
  // A draft is continued with the Bcc and files of its server copy; when they
  // cannot be read it stays closed, so no save can replace the copy without them.
  const continueDraft = async () => {
    if (!account) return;
    const init = buildComposeInit('draft', account, settingsStore.getState().signatures[account.id] ?? '', mail);
    if (!IN_SHELL) return st.openCompose(init);
    try {
      await st.openCompose(await withStoredDraft(init, mail));
    } catch (e) {
      st.showToast(`读取草稿失败：${errorText(e)}`);
    }
  };
  const drafts = mail.folder === 'drafts';
  const recipients = `收件人：${mail.to || '（无）'}${mail.cc !== '' ? `　抄送：${mail.cc}` : ''}`;
  return (
    <article className={`fade-in px-8 py-6 ${reading ? 'mx-auto w-full max-w-4xl' : ''}`}>
      <h1 className="selectable mb-4 text-xl font-semibold break-words" title={mail.subject}>
        {mail.subject}
      </h1>
      <div className="mb-4 flex items-start gap-3">
        <Avatar name={mail.fromName} color={accountColor(mail.fromName)} size={44} />
        {/* Long addresses wrap; a very long recipients list is cut after
            three lines and shown whole on hover. */}
        <div className="selectable min-w-0 flex-1 break-words">
          <div>
            <span className="font-medium">{mail.fromName}</span>{' '}
            <span className="text-muted" title={mail.fromAddress}>
              &lt;{mail.fromAddress}&gt;
            </span>
          </div>
          <div className="line-clamp-3 text-sm text-muted" title={recipients}>
            {recipients}
          </div>
        </div>
        <div className="shrink-0 text-sm text-muted">
          {mail.date} {mail.time}
        </div>
      </div>
      <div className="mb-5 flex flex-wrap items-center gap-2">
        {drafts ? (
          <ActionButton icon={Pencil} label="继续编辑" onClick={() => void continueDraft()} />
        ) : (
          <>
            <ActionButton icon={Reply} label="回复" onClick={() => compose('reply')} />
            <ActionButton icon={ReplyAll} label="全部回复" onClick={() => compose('replyAll')} />
            <ActionButton icon={Forward} label="转发" onClick={() => compose('forward')} />
          </>
        )}
        <ActionButton icon={Trash2} danger label={mail.folder === 'trash' ? '永久删除' : '删除'} onClick={() => void st.remove(mail.id)} />
        {!drafts && <ActionButton icon={MailPlus} label="标为未读" onClick={() => st.markUnread(mail.id)} />}
        {!reading && (
          <button
            title="专注阅读（Ctrl+Shift+B，或在列表里双击邮件）"
            aria-label="专注阅读"
            className="flex h-8 w-8 items-center justify-center rounded-lg text-muted hover:bg-hover hover:text-ink"
            onClick={() => st.setFocused(true)}
          >
            <Maximize2 size={16} />
          </button>
        )}
      </div>
      <div className="selectable leading-7">
        {mail.html !== undefined ? (
          <MailBodyFrame html={mail.html} mailId={mail.id} />
        ) : mail.body.length > 0 ? (
          mail.body.map((line, i) => (
            <p key={i} className="mb-2 break-words whitespace-pre-wrap">
              {line}
            </p>
          ))
        ) : (
          <p className="text-muted">（这封邮件没有正文）</p>
        )}
      </div>
      {mail.attachments.length > 0 && (
        <div className="mt-6 rounded-lg border border-line p-4">
          <div className="mb-3 flex items-center gap-1 text-sm text-muted">
            <Paperclip size={14} /> {mail.attachments.length} 个附件
          </div>
          <div className="flex flex-wrap gap-2">
            {mail.attachments.map((a, i) => (
              <button
                key={i}
                title="点击下载到“下载”文件夹"
                className="flex max-w-64 items-center gap-2 rounded-lg border border-line px-3 py-2 text-sm hover:bg-hover"
                onClick={() => void download(mail, i)}
              >
                <span className="min-w-0 truncate">{a.name}</span>
                <span className="shrink-0 text-xs text-muted">{a.size}</span>
                <Download size={14} className="shrink-0 text-muted" />
              </button>
            ))}
          </div>
        </div>
      )}
    </article>
  );
}

export function ReaderPane({ reading }: { reading: boolean }) {
  const mail = useStore(mailStore, selectedMail);
  return (
    <main className="flex min-w-0 flex-1 flex-col bg-panel" aria-label="阅读">
      {reading && mail && <ReaderToolbar />}
      <div className="min-h-0 flex-1 overflow-y-auto">
        {mail ? (
          <MailView key={mail.id} mail={mail} reading={reading} />
        ) : (
          <div className="flex h-full flex-col items-center justify-center gap-3 text-muted">
            <MailOpen size={48} strokeWidth={1.2} />
            <span>选择一封邮件开始阅读</span>
          </div>
        )}
      </div>
    </main>
  );
}

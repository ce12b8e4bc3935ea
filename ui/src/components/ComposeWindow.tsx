import {
  Bold, Image as ImageIcon, Italic, Link, List, Loader2, Paperclip, Send, Type, Underline, X,
} from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { EMAIL_PATTERN, appendChips, splitChipInput } from '../compose/addresses';
import type { ComposeInit } from '../compose/composeInit';
import { setComposeGuard } from '../compose/composeGuard';
import { textToHtml } from '../compose/html';
import { MAX_ATTACHMENT_TOTAL, readFileBase64 } from '../compose/readFile';
import { base64Size } from '../compose/storedDraft';
import { useStore } from '../lib/createStore';
import { clockTime, formatSize } from '../lib/format';
import type { OutMail } from '../lib/records';
import { IN_SHELL, errorText, invoke } from '../native';
import { mailStore } from '../state/mailStore';
import { RecipientField } from './RecipientField';

interface Attachment {
  name: string;
  size: number;
  data: string;
}

const AUTOSAVE_MS = 3000;
const SYNC_AFTER_SEND_MS = 3000;

function initialBox() {
  const vw = window.innerWidth;
  const vh = window.innerHeight;
  const w = Math.min(720, vw - 32);
  const h = Math.min(Math.round(0.78 * vh), vh - 32);
  return { w, h, x: Math.max(16, vw - w - 24), y: Math.max(16, vh - h - 24) };
}

function useContacts(ownAddress: string): string[] {
  const mails = useStore(mailStore, (s) => s.mails);
  return useMemo(() => {
    const seen = new Set<string>();
    const own = ownAddress.toLowerCase();
    const out: string[] = [];
    const add = (a: string) => {
      const t = a.trim();
      if (t === '' || seen.has(t) || t.toLowerCase() === own) return;
      seen.add(t);
      out.push(t);
    };
    for (const m of mails) {
      add(m.fromAddress);
      m.to.split(',').forEach(add);
    }
    return out;
  }, [mails, ownAddress]);
}

export function ComposeWindow({ init, closing }: { init: ComposeInit; closing: boolean }) {
  const account = useStore(mailStore, (s) => s.accounts.find((a) => a.id === init.accountId));
  const contacts = useContacts(account?.address ?? '');
  const [to, setTo] = useState(() => splitChipInput(init.to));
  const [cc, setCc] = useState(() => splitChipInput(init.cc));
  const [bcc, setBcc] = useState(() => splitChipInput(init.bcc ?? ''));
  const [showCopies, setShowCopies] = useState(() => splitChipInput(`${init.cc},${init.bcc ?? ''}`).length > 0);
  const [subject, setSubject] = useState(init.subject);
  const [rich, setRich] = useState(true);
  const [plain, setPlain] = useState('');
  const [attachments, setAttachments] = useState<Attachment[]>(() =>
    (init.attachments ?? []).map((a) => ({ name: a.name, size: base64Size(a.data), data: a.data })),
  );
  const [error, setError] = useState('');
  const [savedAt, setSavedAt] = useState('');
  const [edits, setEdits] = useState(0);
  const [sending, setSending] = useState(false);
  const [linkOpen, setLinkOpen] = useState(false);
  const [linkText, setLinkText] = useState('https://');
  const [box, setBox] = useState(initialBox);
  const editor = useRef<HTMLDivElement>(null);
  const savedEdits = useRef(0);
  const linkRange = useRef<Range | null>(null);
  const sizeRange = useRef<Range | null>(null);
  const [fontSize, setFontSize] = useState('3');
  const fileInput = useRef<HTMLInputElement>(null);
  const imageInput = useRef<HTMLInputElement>(null);
  // Saves of this draft run one after another, and a send waits for them, so
  // a late save can never store the draft again after the send removed it.
  const queue = useRef<Promise<unknown>>(Promise.resolve());
  const autosave = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const ended = useRef(false);
  const bump = () => setEdits((n) => n + 1);

  useEffect(() => {
    const el = editor.current;
    if (!el) return;
    el.innerHTML = init.html || '<br>';
    el.focus();
    const range = document.createRange();
    range.setStart(el, 0);
    range.collapse(true);
    const sel = window.getSelection();
    sel?.removeAllRanges();
    sel?.addRange(range);
  }, [init]);

  const pendingTo = useRef('');
  const pendingCc = useRef('');
  const pendingBcc = useRef('');

  // Text still in a recipient input (typed, then Send or close at once) counts.
  const recipients = () => ({
    to: appendChips(to, pendingTo.current),
    cc: appendChips(cc, pendingCc.current),
    bcc: appendChips(bcc, pendingBcc.current),
  });

  const message = (lists = recipients()): OutMail => {
    const html = rich ? (editor.current?.innerHTML ?? '') : null;
    const text = rich ? (editor.current?.innerText ?? '') : plain;
    return {
      to: lists.to.join(','),
      cc: lists.cc.join(','),
      bcc: lists.bcc.join(','),
      subject,
      text,
      html,
      attachments: attachments.map((a) => ({ name: a.name, data: a.data })),
      in_reply_to: init.inReplyTo ?? null,
      forward: init.forward ?? null,
      draft_id: init.draftId,
    };
  };
  const isEmpty = (m: OutMail) =>
    m.to === '' && m.cc === '' && m.subject.trim() === '' && m.text.trim() === '' && m.attachments.length === 0;

  // The latest state for timers and the guard, which outlive this render.
  const latest = useRef({ message, isEmpty, edits, sending });
  latest.current = { message, isEmpty, edits, sending };

  const saveDraft = (counter: number): Promise<void> => {
    const out = latest.current.message();
    const run = queue.current.then(async () => {
      await invoke('save_draft', { accountId: init.accountId, draftId: init.draftId, out });
      savedEdits.current = Math.max(savedEdits.current, counter);
      setSavedAt(clockTime(new Date()));
    });
    queue.current = run.catch(() => {});
    return run;
  };

  useEffect(() => {
    if (!IN_SHELL || edits === 0 || ended.current) return;
    autosave.current = setTimeout(() => {
      const { message: build, isEmpty: empty, sending: busy } = latest.current;
      if (busy || ended.current || empty(build())) return;
      saveDraft(edits).catch((e) => setError(`草稿保存失败：${errorText(e)}`));
    }, AUTOSAVE_MS);
    return () => clearTimeout(autosave.current);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [edits]);

  /** Save what is unsaved; true when the window may go. A failed save keeps it open. */
  const leave = async (): Promise<boolean> => {
    const { edits: n, message: build, isEmpty: empty, sending: busy } = latest.current;
    if (busy) return false;
    clearTimeout(autosave.current);
    if (!IN_SHELL || n <= savedEdits.current || empty(build())) return true;
    try {
      await saveDraft(n);
      mailStore.getState().showToast('已存入草稿箱');
      return true;
    } catch (e) {
      setError(`草稿保存失败：${errorText(e)}`);
      return false;
    }
  };

  useEffect(() => {
    if (closing) return;
    setComposeGuard(async () => {
      const ok = await leave();
      if (ok) ended.current = true;
      return ok;
    });
    return () => setComposeGuard(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [closing]);

  const close = async () => {
    if (await leave()) {
      ended.current = true;
      mailStore.getState().closeCompose();
    }
  };

  const send = async () => {
    const lists = recipients();
    setTo(lists.to);
    setCc(lists.cc);
    setBcc(lists.bcc);
    const all = [...lists.to, ...lists.cc, ...lists.bcc];
    if (all.length === 0) return setError('请填写收件人');
    const bad = all.find((a) => !EMAIL_PATTERN.test(a));
    if (bad !== undefined) return setError(`收件人地址格式不正确：${bad}`);
    setError('');
    const st = mailStore.getState();
    if (!IN_SHELL) {
      ended.current = true;
      st.showToast('邮件已发送');
      st.closeCompose();
      return;
    }
    clearTimeout(autosave.current);
    setSending(true);
    latest.current.sending = true;
    const out = message(lists);
    try {
      await queue.current;
      await invoke('send_mail', { accountId: init.accountId, out });
    } catch (e) {
      setSending(false);
      setError(errorText(e));
      return;
    }
    ended.current = true;
    setSending(false);
    st.showToast('邮件已发送');
    st.closeCompose();
    setTimeout(() => void mailStore.getState().sync(), SYNC_AFTER_SEND_MS);
  };

  const addFiles = async (files: File[]) => {
    if (files.length === 0) return;
    const total = attachments.reduce((n, a) => n + a.size, 0) + files.reduce((n, f) => n + f.size, 0);
    if (total > MAX_ATTACHMENT_TOTAL) {
      setError(`附件总大小不能超过 ${formatSize(MAX_ATTACHMENT_TOTAL)}`);
      return;
    }
    try {
      const read = await Promise.all(files.map(async (f) => ({ name: f.name, size: f.size, data: await readFileBase64(f) })));
      setAttachments((list) => [...list, ...read]);
      setError('');
      bump();
    } catch (e) {
      setError(errorText(e));
    }
  };

  // A file dropped anywhere while composing becomes an attachment instead of
  // making the web view open it.
  useEffect(() => {
    const over = (e: DragEvent) => e.preventDefault();
    const drop = (e: DragEvent) => {
      e.preventDefault();
      if (!closing) void addFiles(Array.from(e.dataTransfer?.files ?? []));
    };
    window.addEventListener('dragover', over);
    window.addEventListener('drop', drop);
    return () => {
      window.removeEventListener('dragover', over);
      window.removeEventListener('drop', drop);
    };
  });

  const format = (command: string, value?: string) => {
    document.execCommand(command, false, value);
    bump();
  };

  const restoreSelection = (range: Range | null) => {
    editor.current?.focus();
    const sel = window.getSelection();
    if (range && sel) {
      sel.removeAllRanges();
      sel.addRange(range);
    }
  };

  const insertLink = () => {
    restoreSelection(linkRange.current);
    if (/^(https?:|mailto:)/i.test(linkText.trim())) format('createLink', linkText.trim());
    setLinkOpen(false);
  };

  const insertImage = async (file: File | undefined) => {
    if (!file) return;
    editor.current?.focus();
    try {
      const data = await readFileBase64(file);
      format('insertImage', `data:${file.type};base64,${data}`);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const switchMode = () => {
    if (rich) {
      setPlain(editor.current?.innerText ?? '');
      setRich(false);
    } else {
      setRich(true);
      requestAnimationFrame(() => {
        if (editor.current) editor.current.innerHTML = textToHtml(plain);
      });
    }
  };

  const startDrag = (e: React.PointerEvent) => {
    if (e.button !== 0 || (e.target as HTMLElement).closest('button')) return;
    const start = { x: e.clientX, y: e.clientY, bx: box.x, by: box.y };
    const move = (ev: PointerEvent) =>
      setBox((b) => ({
        ...b,
        x: Math.min(Math.max(start.bx + ev.clientX - start.x, 120 - b.w), window.innerWidth - 120),
        y: Math.min(Math.max(start.by + ev.clientY - start.y, 0), window.innerHeight - 48),
      }));
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  const startResize = (e: React.PointerEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const start = { x: e.clientX, y: e.clientY, w: box.w, h: box.h };
    const move = (ev: PointerEvent) =>
      setBox((b) => ({
        ...b,
        w: Math.min(Math.max(start.w + ev.clientX - start.x, 480), window.innerWidth),
        h: Math.min(Math.max(start.h + ev.clientY - start.y, 380), window.innerHeight),
      }));
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  const tool = 'flex h-8 w-8 items-center justify-center rounded-md text-muted hover:bg-hover hover:text-ink';
  const keep = (e: React.MouseEvent) => e.preventDefault();

  return (
    <div className={`pointer-events-none fixed inset-0 z-30 ${closing ? 'closing' : ''}`} inert={closing}>
      <div
        role="dialog"
        aria-label="写邮件"
        className="pop pointer-events-auto absolute flex flex-col overflow-hidden rounded-xl border border-line bg-panel shadow-2xl"
        style={{ left: box.x, top: box.y, width: box.w, height: box.h }}
      >
        <div
          className="flex cursor-move items-center gap-2 border-b border-line bg-sidebar px-4 py-2.5"
          title="拖动标题栏移动窗口，拖动右下角调整大小"
          onPointerDown={startDrag}
        >
          <span className="font-medium">写邮件 </span>
          <span className="min-w-0 flex-1 truncate text-sm text-muted">发件人：{account?.address}</span>
          <button title="关闭（自动存为草稿）" aria-label="关闭（自动存为草稿）" disabled={sending} className={tool} onClick={() => void close()}>
            <X size={17} />
          </button>
        </div>
        <RecipientField
          label="收件人"
          chips={to}
          setChips={(c) => (setTo(c), bump())}
          contacts={contacts}
          pending={pendingTo}
          extra={
            !showCopies && (
              <button className="shrink-0 pt-1 text-sm text-accent" onClick={() => setShowCopies(true)}>
                抄送/密送
              </button>
            )
          }
        />
        {showCopies && (
          <>
            <RecipientField label="抄送" chips={cc} setChips={(c) => (setCc(c), bump())} contacts={contacts} pending={pendingCc} />
            <RecipientField label="密送" chips={bcc} setChips={(c) => (setBcc(c), bump())} contacts={contacts} pending={pendingBcc} />
          </>
        )}
        <div className="flex items-center gap-2 border-b border-line px-4 py-1.5">
          <span className="w-12 shrink-0 text-sm text-muted">主题</span>
          <input
            aria-label="主题"
            className="min-w-0 flex-1 bg-transparent py-1 outline-none"
            value={subject}
            onChange={(e) => (setSubject(e.target.value), bump())}
          />
        </div>
        <div className="relative flex items-center gap-0.5 border-b border-line px-3 py-1">
          {rich && (
            <>
              <button title="加粗" aria-label="加粗" className={tool} onMouseDown={keep} onClick={() => format('bold')}>
                <Bold size={16} />
              </button>
              <button title="斜体" aria-label="斜体" className={tool} onMouseDown={keep} onClick={() => format('italic')}>
                <Italic size={16} />
              </button>
              <button title="下划线" aria-label="下划线" className={tool} onMouseDown={keep} onClick={() => format('underline')}>
                <Underline size={16} />
              </button>
              <button title="列表" aria-label="列表" className={tool} onMouseDown={keep} onClick={() => format('insertUnorderedList')}>
                <List size={16} />
              </button>
              <button
                title="链接"
                aria-label="链接"
                className={tool}
                onMouseDown={keep}
                onClick={() => {
                  const sel = window.getSelection();
                  linkRange.current = sel && sel.rangeCount > 0 ? sel.getRangeAt(0).cloneRange() : null;
                  // Every opening starts from a fresh address, not the last one typed.
                  if (!linkOpen) setLinkText('https://');
                  setLinkOpen(!linkOpen);
                }}
              >
                <Link size={16} />
              </button>
              <button title="插入图片" aria-label="插入图片" className={tool} onMouseDown={keep} onClick={() => imageInput.current?.click()}>
                <ImageIcon size={16} />
              </button>
              <label className="mx-1 flex items-center gap-1 text-muted">
                <Type size={14} />
                <select
                  aria-label="字号"
                  className="rounded bg-transparent text-sm outline-none hover:text-ink"
                  value={fontSize}
                  // The list takes the focus: keep the editor's selection to apply the size to.
                  onMouseDown={() => {
                    const sel = window.getSelection();
                    sizeRange.current = sel && sel.rangeCount > 0 ? sel.getRangeAt(0).cloneRange() : null;
                  }}
                  onChange={(e) => {
                    setFontSize(e.target.value);
                    restoreSelection(sizeRange.current);
                    format('fontSize', e.target.value);
                  }}
                >
                  <option value="2">小</option>
                  <option value="3">中</option>
                  <option value="5">大</option>
                </select>
              </label>
            </>
          )}
          <div className="flex-1" />
          <button title="添加附件" aria-label="添加附件" className={tool} onClick={() => fileInput.current?.click()}>
            <Paperclip size={16} />
          </button>
          <button className="rounded-md px-2 py-1 text-sm text-muted hover:bg-hover hover:text-ink" onClick={switchMode}>
            {rich ? '切换为纯文本' : '切换为富文本'}
          </button>
          {linkOpen && rich && (
            <div className="float-in absolute top-full left-3 z-10 mt-1 flex gap-2 rounded-lg border border-line bg-panel p-2 shadow-lg">
              <input
                aria-label="链接地址"
                className="w-64 rounded-md border border-line bg-transparent px-2 py-1 text-sm outline-none focus:border-accent"
                value={linkText}
                onChange={(e) => setLinkText(e.target.value)}
                onKeyDown={(e) => e.key === 'Enter' && (e.preventDefault(), insertLink())}
              />
              <button className="rounded-md bg-accent px-3 py-1 text-sm text-white" onClick={insertLink}>
                插入
              </button>
            </div>
          )}
          <input ref={fileInput} type="file" multiple hidden onChange={(e) => (void addFiles(Array.from(e.target.files ?? [])), (e.target.value = ''))} />
          <input ref={imageInput} type="file" accept="image/*" hidden onChange={(e) => (void insertImage(e.target.files?.[0]), (e.target.value = ''))} />
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto">
          <div
            ref={editor}
            contentEditable
            suppressContentEditableWarning
            aria-label="正文"
            className={`editor selectable min-h-full px-4 py-3 leading-7 outline-none ${rich ? '' : 'hidden'}`}
            onInput={bump}
          />
          {!rich && (
            <textarea
              aria-label="正文"
              className="selectable h-full w-full resize-none bg-transparent px-4 py-3 leading-7 outline-none"
              value={plain}
              onChange={(e) => (setPlain(e.target.value), bump())}
            />
          )}
        </div>
        {attachments.length > 0 && (
          <div className="flex flex-wrap gap-2 border-t border-line px-4 py-2">
            {attachments.map((a, i) => (
              <span key={i} className="flex items-center gap-1.5 rounded-lg bg-hover px-2 py-1 text-sm">
                <Paperclip size={13} />
                <span className="max-w-48 truncate">{a.name}</span>
                <span className="text-xs text-muted">{formatSize(a.size)}</span>
                <button aria-label={`移除 ${a.name}`} onClick={() => (setAttachments((l) => l.filter((_, j) => j !== i)), bump())}>
                  <X size={13} />
                </button>
              </span>
            ))}
          </div>
        )}
        {error && (
          <div role="alert" className="border-t border-danger/30 bg-danger/10 px-4 py-1.5 text-sm text-danger">
            {error}
          </div>
        )}
        <div className="flex items-center gap-3 border-t border-line px-4 py-2.5">
          <button
            className="flex items-center gap-2 rounded-lg bg-accent px-5 py-2 font-medium text-white hover:opacity-90 disabled:opacity-60"
            disabled={sending}
            onClick={() => void send()}
          >
            {sending ? <Loader2 size={16} className="animate-spin" /> : <Send size={16} />}
            {sending ? '发送中…' : '发送'}
          </button>
          <span className="text-xs text-muted">{savedAt ? `草稿已自动保存 ${savedAt}` : '停止输入 3 秒后自动保存草稿'}</span>
        </div>
        <div className="absolute right-0 bottom-0 h-5 w-5 cursor-nwse-resize" onPointerDown={startResize} aria-hidden="true" />
      </div>
    </div>
  );
}

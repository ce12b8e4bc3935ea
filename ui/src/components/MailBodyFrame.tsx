import { ImageOff } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useStore } from '../lib/createStore';
import { frameDocument, hasRemoteContent } from '../mail/frameDocument';
import { settingsStore } from '../state/settings';

export function MailBodyFrame({ html, mailId }: { html: string; mailId: string }) {
  const loadRemote = useStore(settingsStore, (s) => s.loadRemoteImages);
  const [allowedFor, setAllowedFor] = useState<string | null>(null);
  const [height, setHeight] = useState(240);
  const frame = useRef<HTMLIFrameElement>(null);
  const allowed = loadRemote || allowedFor === mailId;
  const blocked = !allowed && hasRemoteContent(html);

  // The body's whole height (its images are in: load waits for them), plus
  // a horizontal scroll bar's when the mail is wider than the frame.
  const fit = () => {
    const el = frame.current;
    const doc = el?.contentDocument;
    if (!el || !doc?.body) return;
    const scrollBar = Math.max(0, el.clientHeight - doc.documentElement.clientHeight);
    setHeight(Math.max(120, Math.ceil(doc.body.getBoundingClientRect().height) + scrollBar));
  };

  useEffect(() => {
    const el = frame.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    let lastWidth = el.clientWidth;
    // Only a new width reflows the mail: its height follows the frame's
    // only in mails sized to the window, which must not grow without end.
    const ro = new ResizeObserver(() => {
      if (el.clientWidth !== lastWidth) {
        lastWidth = el.clientWidth;
        fit();
      }
    });
    ro.observe(el);
    return () => ro.disconnect();
  }, []);

  return (
    <div>
      {blocked && (
        <div className="mb-3 flex items-center gap-2 rounded-lg border border-line bg-hover px-3 py-2 text-sm text-muted">
          <ImageOff size={16} className="shrink-0" />
          <span className="flex-1">为保护隐私，已拦截邮件中的远程图片</span>
          <button className="rounded-md px-2 py-1 font-medium text-accent hover:bg-accent-soft" onClick={() => setAllowedFor(mailId)}>
            加载图片
          </button>
        </div>
      )}
      <iframe
        ref={frame}
        title="邮件正文"
        sandbox="allow-same-origin"
        srcDoc={frameDocument(html, allowed)}
        onLoad={fit}
        className="block w-full rounded-lg border-0 bg-white"
        style={{ height }}
      />
    </div>
  );
}

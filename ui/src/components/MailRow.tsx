import { Paperclip, Star } from 'lucide-react';
import { useStore } from '../lib/createStore';
import { accountColor } from '../lib/format';
import { mailStore } from '../state/mailStore';
import type { UiMail } from '../state/model';
import { Avatar } from './Avatar';

export function MailRow({ mail }: { mail: UiMail }) {
  const selected = useStore(mailStore, (s) => s.selectedId === mail.id);
  const gone = useStore(mailStore, (s) => s.deleting.has(mail.id));
  const showBadge = useStore(mailStore, (s) => s.accountId === 'all' || s.query.trim() !== '');
  const account = useStore(mailStore, (s) => s.accounts.find((a) => a.id === mail.accountId));
  const st = mailStore.getState();
  return (
    <div className={`row-exit ${gone ? 'gone' : ''}`} inert={gone} role="listitem">
      <div>
        <div
          data-mail-id={mail.id}
          aria-selected={selected}
          className={`group row-pad flex cursor-default gap-3 border-b border-line px-4 ${selected ? 'bg-accent-soft' : 'hover:bg-hover'}`}
          onClick={() => st.select(mail.id)}
          onDoubleClick={() => {
            st.select(mail.id);
            st.setFocused(true);
          }}
        >
          <Avatar name={mail.fromName} color={accountColor(mail.fromName)} />
          <div className="min-w-0 flex-1">
            <div className="flex items-center gap-2">
              {mail.unread && <span className="h-2 w-2 shrink-0 rounded-full bg-accent" aria-label="未读" />}
              <span className={`min-w-0 flex-1 truncate ${mail.unread ? 'font-bold' : ''}`} title={mail.fromName}>
                {mail.fromName}
              </span>
              <span className="shrink-0 text-xs text-muted">{mail.time}</span>
            </div>
            <div className={`truncate ${mail.unread ? 'font-semibold' : ''}`} title={mail.subject}>
              {mail.subject}
            </div>
            <div className="flex items-center gap-2 text-sm text-muted">
              <span className="min-w-0 flex-1 truncate">{mail.preview}</span>
              {showBadge && account && (
                <span className="shrink-0 rounded px-1.5 text-xs leading-5 text-white" style={{ background: account.color }}>
                  {account.name}
                </span>
              )}
              {mail.attachments.length > 0 && <Paperclip size={13} className="shrink-0" aria-label="有附件" />}
              <button
                aria-label={mail.starred ? '取消星标' : '加星标'}
                aria-pressed={mail.starred}
                className={`shrink-0 ${mail.starred ? 'text-amber-500' : 'text-muted opacity-0 group-hover:opacity-100 focus:opacity-100'}`}
                onClick={(e) => {
                  e.stopPropagation();
                  st.toggleStar(mail.id);
                }}
                onDoubleClick={(e) => e.stopPropagation()}
              >
                <Star size={15} fill={mail.starred ? 'currentColor' : 'none'} />
              </button>
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}

import type { UiMail } from './model';

export interface VisibleInput {
  mails: UiMail[];
  searchResults: UiMail[] | null;
  accountId: string;
  folder: string;
  filter: string;
  query: string;
  onlyAttachments: boolean;
  selectedId: string | null;
  deleting: Set<string>;
}

const newestFirst = (a: UiMail, b: UiMail) => b.ts - a.ts || b.uid - a.uid;

function passesReadFilter(m: UiMail, filter: string, selectedId: string | null): boolean {
  if (m.id === selectedId || filter === 'all') return true;
  return filter === 'unread' ? m.unread : !m.unread;
}

export function visibleMails(s: VisibleInput): UiMail[] {
  if (s.searchResults !== null) {
    return s.searchResults.filter((m) => passesReadFilter(m, s.filter, s.selectedId)).sort(newestFirst);
  }
  const q = s.query.trim().toLowerCase();
  return s.mails
    .filter(
      (m) =>
        (s.accountId === 'all' || m.accountId === s.accountId) &&
        (s.folder === 'starred' ? m.starred : m.folder === s.folder) &&
        passesReadFilter(m, s.filter, s.selectedId) &&
        (!s.onlyAttachments || m.attachments.length > 0) &&
        (q === '' || `${m.fromName}${m.subject}${m.preview}`.toLowerCase().includes(q)),
    )
    .sort(newestFirst);
}

/** The visible list without mails being deleted, and the selected mail's place in it (-1 when absent). */
export function visibleListAndIndex(s: VisibleInput): { list: UiMail[]; index: number } {
  const list = visibleMails(s).filter((m) => !s.deleting.has(m.id));
  return { list, index: list.findIndex((m) => m.id === s.selectedId) };
}

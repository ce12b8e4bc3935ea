import { accountColor, formatMailDate, formatSize } from '../lib/format';
import type { AccountConfig, MailItem } from '../lib/records';

export interface UiAccount {
  id: string;
  name: string;
  address: string;
  color: string;
}

export interface UiMail {
  id: string;
  uid: number;
  accountId: string;
  folder: string;
  messageId: string;
  fromName: string;
  fromAddress: string;
  to: string;
  cc: string;
  subject: string;
  preview: string;
  body: string[];
  html?: string;
  date: string;
  time: string;
  ts: number;
  unread: boolean;
  starred: boolean;
  attachments: { name: string; size: string }[];
}

export const mailKey = (accountId: string, folder: string, uid: number) =>
  `${accountId}|${folder}|${uid}`;

export function toUiAccount(a: AccountConfig): UiAccount {
  return { id: a.id, name: a.name, address: a.address, color: accountColor(a.id) };
}

export function toUiMail(m: MailItem, fallbackAccount: string): UiMail {
  const accountId = m.account || fallbackAccount;
  const mail: UiMail = {
    id: mailKey(accountId, m.folder, m.uid),
    uid: m.uid,
    accountId,
    folder: m.folder,
    messageId: m.message_id,
    fromName: m.from_name,
    fromAddress: m.from_address,
    to: m.to,
    cc: m.cc,
    subject: m.subject,
    preview: m.preview,
    body: m.body.split(/\r?\n/).filter((l) => l.trim() !== ''),
    ...formatMailDate(m.date),
    unread: m.unread,
    starred: m.starred,
    attachments: m.attachments.map((a) => ({ name: a.name, size: formatSize(a.size) })),
  };
  if (m.html !== null && m.html !== undefined) mail.html = m.html;
  return mail;
}

/** All mails except that account's mails of that folder kind, then the new list. */
export function replaceFolderMails(
  mails: UiMail[],
  accountId: string,
  folder: string,
  fresh: UiMail[],
): UiMail[] {
  return [...mails.filter((m) => m.accountId !== accountId || m.folder !== folder), ...fresh];
}

export const syncFolderOf = (folder: string) => (folder === 'starred' ? 'inbox' : folder);

export function scopeAccountIds(s: { accountId: string; accounts: UiAccount[] }): string[] {
  return s.accountId === 'all' ? s.accounts.map((a) => a.id) : [s.accountId];
}

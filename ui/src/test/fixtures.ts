import type { AccountConfig, MailItem } from '../lib/records';

export function account(id: string, extra: Partial<AccountConfig> = {}): AccountConfig {
  return {
    id,
    name: id.split('@')[1] ?? id,
    address: id,
    imap_host: 'imap.example.com',
    imap_port: 993,
    smtp_host: 'smtp.example.com',
    smtp_port: 465,
    save_sent_copy: false,
    ...extra,
  };
}

export function item(uid: number, extra: Partial<MailItem> = {}): MailItem {
  return {
    account: '',
    uid,
    folder: 'inbox',
    message_id: `m${uid}@example.com`,
    from_name: `发件人${uid}`,
    from_address: `sender${uid}@example.com`,
    to: 'me@example.com',
    cc: '',
    subject: `主题${uid}`,
    preview: `预览${uid}`,
    body: `正文${uid}`,
    html: null,
    date: '2026-12-20T10:00:00+08:00',
    unread: true,
    starred: false,
    attachments: [],
    ...extra,
  };
}

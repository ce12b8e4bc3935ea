// The native side's records as they travel in JSON (snake_case members).

export interface AccountConfig {
  id: string;
  name: string;
  address: string;
  imap_host: string;
  imap_port: number;
  smtp_host: string;
  smtp_port: number;
  save_sent_copy: boolean;
}

export interface AttachmentItem {
  name: string;
  size: number;
}

export interface MailItem {
  account: string;
  uid: number;
  folder: string;
  message_id: string;
  from_name: string;
  from_address: string;
  to: string;
  cc: string;
  subject: string;
  preview: string;
  body: string;
  html: string | null;
  date: string;
  unread: boolean;
  starred: boolean;
  attachments: AttachmentItem[];
}

export interface OutAttachment {
  name: string;
  data: string;
}

export interface OutMail {
  to: string;
  cc: string;
  bcc: string;
  subject: string;
  text: string;
  html: string | null;
  attachments: OutAttachment[];
  in_reply_to: string | null;
  forward: { folder: string; uid: number } | null;
  draft_id: string;
}

import type { OutAttachment } from '../lib/records';
import type { UiAccount, UiMail } from '../state/model';
import { dedupeAddresses, splitAddressList } from './addresses';
import { draftIdOf, newDraftId } from './draftId';
import { escapeHtml, signatureHtml } from './html';
import { sanitizeHtml } from './sanitizeHtml';

export interface ComposeInit {
  accountId: string;
  draftId: string;
  to: string;
  cc: string;
  subject: string;
  html: string;
  inReplyTo?: string;
  forward?: { folder: string; uid: number };
  /** A continued draft's blind copies and files, read from its server copy. */
  bcc?: string;
  attachments?: OutAttachment[];
}

export type ComposeMode = 'new' | 'draft' | 'reply' | 'replyAll' | 'forward';

export function prefixSubject(subject: string, prefix: 'Re' | 'Fwd'): string {
  return new RegExp(`^${prefix}\\s*:`, 'i').test(subject) ? subject : `${prefix}: ${subject}`;
}

export function quoteOriginal(mail: UiMail, forward: boolean): string {
  const sender = `${escapeHtml(mail.fromName)} &lt;${escapeHtml(mail.fromAddress)}&gt;`;
  const body = mail.body.map(escapeHtml).join('<br>');
  if (forward) {
    const header =
      `---------- 转发的邮件 ----------<br>发件人：${sender}<br>日期：${mail.date} ${mail.time}` +
      `<br>主题：${escapeHtml(mail.subject)}<br>收件人：${escapeHtml(mail.to)}<br><br>`;
    return `<br><br>${header}${body}`;
  }
  const header = `${mail.date} ${mail.time}，${sender} 写道：<br>`;
  return (
    `<br><br><div>${header}<blockquote style="margin:6px 0 0 0;padding-left:12px;` +
    `border-left:3px solid #c8d0dc;color:#6b7686">${body}</blockquote></div>`
  );
}

export function buildComposeInit(
  mode: ComposeMode,
  account: UiAccount,
  signature: string,
  mail?: UiMail,
): ComposeInit {
  const init: ComposeInit = {
    accountId: account.id,
    draftId: newDraftId(),
    to: '',
    cc: '',
    subject: '',
    html: '',
  };
  const sig = signatureHtml(signature);
  if (mode === 'new' || !mail) return { ...init, html: sig };

  if (mode === 'draft') {
    return {
      ...init,
      draftId: draftIdOf(mail.messageId) ?? init.draftId,
      to: mail.to,
      cc: mail.cc,
      subject: mail.subject === '（无主题）' ? '' : mail.subject,
      // A stored draft's HTML comes from the server and goes into the editor
      // of the main page, beside the bridge: only harmless markup may pass.
      html:
        mail.html !== undefined ? sanitizeHtml(mail.html) : mail.body.map(escapeHtml).join('<br>'),
    };
  }

  if (mode === 'forward') {
    const withAttachments = mail.attachments.length > 0;
    return {
      ...init,
      subject: prefixSubject(mail.subject, 'Fwd'),
      html: sig + quoteOriginal(mail, true),
      ...(withAttachments ? { forward: { folder: mail.folder, uid: mail.uid } } : {}),
    };
  }

  const own = account.address;
  const self = mail.fromAddress.toLowerCase() === own.toLowerCase();
  const base = self ? splitAddressList(mail.to) : [mail.fromAddress];
  let to: string[];
  let cc: string[] = [];
  if (mode === 'reply') {
    to = dedupeAddresses(base, self ? '' : own);
  } else {
    to = dedupeAddresses(self ? base : [...base, ...splitAddressList(mail.to)], own);
    cc = dedupeAddresses(splitAddressList(mail.cc), own).filter((a) => !to.includes(a));
  }
  return {
    ...init,
    to: to.join(', '),
    cc: cc.join(', '),
    subject: prefixSubject(mail.subject, 'Re'),
    html: sig + quoteOriginal(mail, false),
    inReplyTo: mail.messageId,
  };
}

import type { OutAttachment } from '../lib/records';
import { invoke } from '../native';
import type { UiMail } from '../state/model';
import type { ComposeInit } from './composeInit';

/** What `open_draft` reads from a stored draft beyond its listed fields. */
export interface StoredDraft {
  bcc: string;
  attachments: OutAttachment[];
}

/**
 * The composer for a stored draft, with the Bcc and the attachments of its
 * server copy, so that saving or sending it again keeps them. Read before the
 * window opens: nothing can save the draft without its files meanwhile.
 */
export async function withStoredDraft(init: ComposeInit, mail: UiMail): Promise<ComposeInit> {
  const stored = await invoke<StoredDraft>('open_draft', {
    accountId: mail.accountId,
    folder: mail.folder,
    uid: mail.uid,
  });
  return { ...init, bcc: stored.bcc, attachments: stored.attachments };
}

/** The number of bytes that standard base64 with padding stands for. */
export function base64Size(data: string): number {
  const padding = data.endsWith('==') ? 2 : data.endsWith('=') ? 1 : 0;
  return (data.length / 4) * 3 - padding;
}

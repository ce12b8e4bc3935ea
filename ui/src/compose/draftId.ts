// The native side writes "<draft-{id}@{DRAFT_ID_DOMAIN}>" into every stored
// draft; the page recognises its drafts by the same form.
export const DRAFT_ID_DOMAIN = 'tolvard-mail.local';

/** The draft id inside a stored draft's Message-ID (with or without angle brackets), else null. */
export function draftIdOf(messageId: string): string | null {
  const bare =
    messageId.startsWith('<') && messageId.endsWith('>') ? messageId.slice(1, -1) : messageId;
  const suffix = `@${DRAFT_ID_DOMAIN}`;
  if (!bare.startsWith('draft-') || !bare.endsWith(suffix)) return null;
  const id = bare.slice('draft-'.length, bare.length - suffix.length);
  return id === '' ? null : id;
}

export function newDraftId(): string {
  let rand = '';
  for (let i = 0; i < 6; i++) rand += Math.floor(Math.random() * 36).toString(36);
  return Date.now().toString(36) + rand;
}

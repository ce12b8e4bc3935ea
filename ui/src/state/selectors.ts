import type { MailState } from './mailStore';
import type { UiAccount, UiMail } from './model';

/** The selected mail from the loaded mails, else from the search results. */
export function selectedMail(s: Pick<MailState, 'selectedId' | 'mails' | 'searchResults'>): UiMail | undefined {
  if (s.selectedId === null) return undefined;
  return s.mails.find((m) => m.id === s.selectedId) ?? s.searchResults?.find((m) => m.id === s.selectedId);
}

/** The account a new message is sent from: the mail's, else the scope's, else the first. */
export function composeAccountFor(
  s: Pick<MailState, 'accounts' | 'accountId'>,
  mail?: UiMail,
): UiAccount | undefined {
  return (
    (mail && s.accounts.find((a) => a.id === mail.accountId)) ||
    s.accounts.find((a) => a.id === s.accountId) ||
    s.accounts[0]
  );
}

import type { Page } from 'playwright-core';
import type { AccountConfig, MailItem } from '../src/lib/records';

export interface ShellSetup {
  accounts: AccountConfig[];
  /** Replies of cached_folder and fetch_folder by "accountId|folder". */
  folders: Record<string, MailItem[]>;
}

// Runs in the page before its scripts: a native side whose replies come from the
// setup and whose behaviour per command the test changes through window.__script.
function installFakeShell(setup: ShellSetup) {
  type Hold = { ok(): void; fail(e: string): void };
  const w = window as unknown as Record<string, unknown>;
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const script: Record<string, { error?: string; hold?: boolean }> = {};
  const holds: Record<string, Hold[]> = {};
  w.__calls = calls;
  w.__script = script;
  w.__release = (command: string, error?: string) => {
    for (const h of holds[command] ?? []) (error ? h.fail(error) : h.ok());
    holds[command] = [];
  };
  const reply = (command: string, args: Record<string, unknown>) => {
    if (command === 'list_accounts') return setup.accounts;
    if (command === 'remove_account') {
      setup.accounts = setup.accounts.filter((a) => a.id !== args.id);
      return null;
    }
    if (command === 'cached_folder' || command === 'fetch_folder') {
      return setup.folders[`${args.accountId}|${args.folder}`] ?? [];
    }
    if (command === 'search_mails') return [];
    if (command === 'download_attachment') return `/home/user/Downloads/attachment-${args.index}`;
    if (command === 'open_draft') return { bcc: 'mi@example.com', attachments: [{ name: '报价.csv', data: 'YWJj' }] };
    return null;
  };
  w.__TOLVARD_BRIDGE__ = {
    invoke(command: string, args: Record<string, unknown>) {
      calls.push({ command, args: JSON.parse(JSON.stringify(args)) });
      const s = script[command];
      if (s?.hold) {
        return new Promise((ok, fail) =>
          (holds[command] ??= []).push({ ok: () => ok(reply(command, args)), fail }),
        );
      }
      if (s?.error) return Promise.reject(s.error);
      return Promise.resolve(reply(command, args));
    },
    listen: () => () => {},
    notification: {
      permission: async () => 'denied',
      requestPermission: async () => 'denied',
      show: () => {},
    },
  };
}

export async function withFakeShell(page: Page, setup: ShellSetup): Promise<void> {
  await page.addInitScript(installFakeShell, setup);
}

export const calls = (page: Page, command?: string) =>
  page.evaluate(
    (c) =>
      ((window as unknown as { __calls: { command: string; args: Record<string, unknown> }[] }).__calls).filter(
        (x) => c === undefined || x.command === c,
      ),
    command,
  );

export const script = (page: Page, command: string, behaviour: { error?: string; hold?: boolean } | null) =>
  page.evaluate(
    ([c, b]) => {
      const s = (window as unknown as { __script: Record<string, unknown> }).__script;
      if (b === null) delete s[c as string];
      else s[c as string] = b;
    },
    [command, behaviour] as const,
  );

export const release = (page: Page, command: string, error?: string) =>
  page.evaluate(([c, e]) => (window as unknown as { __release(c: string, e?: string): void }).__release(c!, e), [command, error]);

export function mailItem(uid: number, extra: Partial<MailItem> = {}): MailItem {
  return {
    account: 'me@example.com',
    uid,
    folder: 'inbox',
    message_id: `m${uid}@example.com`,
    from_name: '王小明',
    from_address: 'wang@example.com',
    to: 'me@example.com',
    cc: '',
    subject: `测试邮件 ${uid}`,
    preview: '预览',
    body: '你好',
    html: null,
    date: '2026-12-20T10:00:00+08:00',
    unread: false,
    starred: false,
    attachments: [],
    ...extra,
  };
}

export const ME: AccountConfig = {
  id: 'me@example.com',
  name: '测试账号',
  address: 'me@example.com',
  imap_host: '127.0.0.1',
  imap_port: 993,
  smtp_host: '127.0.0.1',
  smtp_port: 465,
  save_sent_copy: true,
};

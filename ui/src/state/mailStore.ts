import { createStore } from '../lib/createStore';
import { DELETE_ANIMATION_MS } from '../lib/constants';
import { clockTime } from '../lib/format';
import type { AccountConfig, MailItem } from '../lib/records';
import { IN_SHELL, errorText, invoke, notifications } from '../native';
import type { ComposeInit } from '../compose/composeInit';
import { leaveOpenCompose } from '../compose/composeGuard';
import { DEMO_ACCOUNTS, DEMO_MAILS } from './demo';
import {
  replaceFolderMails,
  scopeAccountIds,
  syncFolderOf,
  toUiAccount,
  toUiMail,
  type UiAccount,
  type UiMail,
} from './model';
import { settingsStore } from './settings';
import { visibleListAndIndex } from './visible';

export interface MailFields {
  accounts: UiAccount[];
  mails: UiMail[];
  accountId: string;
  folder: string;
  filter: string;
  query: string;
  onlyAttachments: boolean;
  searchResults: UiMail[] | null;
  selectedId: string | null;
  focused: boolean;
  deleting: Set<string>;
  compose: ComposeInit | null;
  addAccountOpen: boolean;
  settingsOpen: boolean;
  syncing: boolean;
  error: string | null;
  lastSync: string;
  toast: string | null;
}

export interface MailActions {
  /** Accounts and their cached inboxes, asked for before the first render; init() then goes on from them. */
  preloadCache(): Promise<void>;
  init(): Promise<void>;
  sync(opts?: { notify?: boolean }): Promise<void>;
  addAccount(config: AccountConfig, password: string): Promise<void>;
  removeAccount(id: string): Promise<void>;
  setAccount(id: string): void;
  setFolder(folder: string): void;
  setFilter(filter: string): void;
  setQuery(query: string): void;
  setOnlyAttachments(on: boolean): void;
  runSearch(): Promise<void>;
  select(id: string): void;
  setFocused(on: boolean): void;
  step(delta: 1 | -1): void;
  toggleStar(id: string): void;
  markUnread(id: string): void;
  remove(id: string): Promise<void>;
  openCompose(init: ComposeInit): Promise<void>;
  closeCompose(): void;
  setAddAccount(open: boolean): void;
  setSettings(open: boolean): void;
  showToast(text: string): void;
}

export type MailState = MailFields & MailActions;

let searchSeq = 0;

const toUiMails = (items: MailItem[], fallback: string) => items.map((m) => toUiMail(m, fallback));

const listAccounts = async () => (await invoke<AccountConfig[]>('list_accounts')).map(toUiAccount);

const wait = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

/** Notify about new mail; any failure, including a refused permission, is swallowed. */
export async function notifyNewMail(fresh: UiMail[]): Promise<void> {
  try {
    let permitted = (await notifications.permission()) === 'granted';
    if (!permitted) permitted = (await notifications.requestPermission()) === 'granted';
    if (!permitted) return;
    const first = fresh[0];
    const n = fresh.length;
    const title = n > 1 ? `${n} 封新邮件` : first.fromName;
    const body = n > 1 ? `${first.fromName}：${first.subject}` : first.subject;
    notifications.show(title, body);
  } catch {
    // A notification is a courtesy; nothing to show when it fails.
  }
}

export const mailStore = createStore<MailState>((set, get) => {
  const hasAccount = (id: string) => get().accounts.some((a) => a.id === id);
  const findMail = (id: string) =>
    get().mails.find((m) => m.id === id) ?? get().searchResults?.find((m) => m.id === id);
  const mapMail = (id: string, f: (m: UiMail) => Partial<UiMail>) =>
    set((s) => ({ mails: s.mails.map((m) => (m.id === id ? { ...m, ...f(m) } : m)) }));
  const setFlag = (m: UiMail, flag: 'seen' | 'flagged', on: boolean) =>
    invoke('set_flag', { accountId: m.accountId, folder: m.folder, uid: m.uid, flag, on });

  async function reloadFromCache() {
    const s = get();
    if (IN_SHELL && s.accountId) {
      const folder = syncFolderOf(s.folder);
      try {
        for (const id of scopeAccountIds(s)) {
          const reply = toUiMails(await invoke<MailItem[]>('cached_folder', { accountId: id, folder }), id);
          if (!hasAccount(id)) continue;
          set((st) => ({ mails: replaceFolderMails(st.mails, id, folder, reply) }));
        }
      } catch {
        return;
      }
    }
    await get().sync();
  }

  async function loadCachedInboxes(): Promise<UiAccount[]> {
    const accounts = await listAccounts();
    set({ accounts, accountId: accounts[0]?.id ?? '', addAccountOpen: accounts.length === 0 });
    const replies = await Promise.all(
      accounts.map(async (a) =>
        toUiMails(await invoke<MailItem[]>('cached_folder', { accountId: a.id, folder: 'inbox' }), a.id),
      ),
    );
    set({ mails: replies.flat().filter((m) => hasAccount(m.accountId)) });
    return accounts;
  }
  // The start-up's load when the page asked for it before its first render.
  let preloaded: Promise<UiAccount[]> | null = null;

  const changeView = (partial: Partial<MailFields>) => {
    // A search still under way belongs to the old view: its reply must not come back.
    searchSeq++;
    set({ ...partial, selectedId: null, focused: false, searchResults: null });
    void reloadFromCache();
  };

  return {
    accounts: IN_SHELL ? [] : DEMO_ACCOUNTS,
    mails: IN_SHELL ? [] : DEMO_MAILS,
    accountId: IN_SHELL ? '' : DEMO_ACCOUNTS[0].id,
    folder: 'inbox',
    filter: 'all',
    query: '',
    onlyAttachments: false,
    searchResults: null,
    selectedId: null,
    focused: false,
    deleting: new Set(),
    compose: null,
    addAccountOpen: false,
    settingsOpen: false,
    syncing: false,
    error: null,
    lastSync: '',
    toast: null,

    preloadCache() {
      if (!IN_SHELL) return Promise.resolve();
      preloaded ??= loadCachedInboxes();
      return preloaded.then(
        () => {},
        () => {},
      );
    },

    async init() {
      if (!IN_SHELL) return;
      const started = preloaded;
      preloaded = null;
      try {
        const accounts = await (started ?? loadCachedInboxes());
        if (accounts.length > 0) await get().sync();
      } catch {
        // What was set stays; the next sync or focus fills in the rest.
      }
    },

    async sync(opts) {
      const s = get();
      if (!IN_SHELL || !s.accountId || s.syncing) return;
      const folder = syncFolderOf(s.folder);
      const ids = scopeAccountIds(s);
      set({ syncing: true, error: null });
      let current = '';
      try {
        let total = 0;
        const fresh: UiMail[] = [];
        for (const id of ids) {
          current = id;
          const reply = toUiMails(
            await invoke<MailItem[]>('fetch_folder', { accountId: id, folder, limit: 100 }),
            id,
          );
          total += reply.length;
          // The account may have been removed while its fetch was under way;
          // its mails must not come back into the list.
          if (!hasAccount(id)) continue;
          const known = new Set(get().mails.map((m) => m.id));
          for (const m of reply) if (m.unread && !known.has(m.id)) fresh.push(m);
          set((st) => ({ mails: replaceFolderMails(st.mails, id, folder, reply) }));
        }
        set({ lastSync: `${clockTime(new Date(), true)} 共 ${total} 封` });
        if (opts?.notify && folder === 'inbox' && fresh.length > 0 && settingsStore.getState().notify) {
          void notifyNewMail(fresh);
        }
      } catch (e) {
        // An account removed meanwhile fails with "账号不存在": nothing to show.
        if (hasAccount(current)) set({ error: errorText(e) });
      } finally {
        set({ syncing: false });
      }
    },

    async addAccount(config, password) {
      await invoke('add_account', { config, password });
      const accounts = await listAccounts();
      set({ accounts, accountId: config.id, folder: 'inbox', addAccountOpen: false });
      await get().sync();
    },

    async removeAccount(id) {
      await invoke('remove_account', { id });
      const accounts = await listAccounts();
      set((s) => ({
        accounts,
        mails: s.mails.filter((m) => m.accountId !== id),
        accountId: s.accountId === id ? (accounts[0]?.id ?? '') : s.accountId,
        addAccountOpen: accounts.length === 0,
      }));
      // Without accounts the window is as at a first start: only the
      // add-account dialog, no banner, no search or selection left over.
      if (accounts.length === 0) {
        set({ settingsOpen: false, error: null, query: '', searchResults: null, selectedId: null, focused: false, lastSync: '' });
      }
    },

    setAccount: (accountId) => changeView({ accountId }),
    setFolder: (folder) => changeView({ folder }),
    setFilter: (filter) => set({ filter }),
    setQuery(query) {
      set({ query });
      void get().runSearch();
    },
    setOnlyAttachments(onlyAttachments) {
      set({ onlyAttachments });
      void get().runSearch();
    },

    async runSearch() {
      const { query, onlyAttachments, accountId } = get();
      if (!IN_SHELL || query.trim() === '') {
        // Blanking ends the search: a reply still on its way is not applied.
        searchSeq++;
        set({ searchResults: null });
        return;
      }
      const seq = ++searchSeq;
      try {
        const reply = await invoke<MailItem[]>('search_mails', {
          query,
          accountId: accountId === 'all' ? null : accountId,
          hasAttachment: onlyAttachments,
        });
        if (seq === searchSeq) set({ searchResults: toUiMails(reply, '') });
      } catch (e) {
        set({ error: errorText(e) });
      }
    },

    select(id) {
      const found = findMail(id);
      set((s) => ({
        selectedId: id,
        mails: s.mails.map((m) => (m.id === id && m.unread ? { ...m, unread: false } : m)),
      }));
      if (IN_SHELL && found?.unread) {
        setFlag(found, 'seen', true).catch((e) => set({ error: errorText(e) }));
      }
    },

    setFocused: (on) => set((s) => ({ focused: on && s.selectedId !== null })),

    step(delta) {
      const { list, index } = visibleListAndIndex(get());
      if (index >= 0 && list[index + delta]) get().select(list[index + delta].id);
    },

    toggleStar(id) {
      const mail = get().mails.find((m) => m.id === id);
      if (!mail) return;
      const on = !mail.starred;
      mapMail(id, () => ({ starred: on }));
      if (IN_SHELL) {
        setFlag(mail, 'flagged', on).catch((e) =>
          set((s) => ({
            error: errorText(e),
            mails: s.mails.map((m) => (m.id === id ? { ...m, starred: !on } : m)),
          })),
        );
      }
    },

    markUnread(id) {
      const mail = get().mails.find((m) => m.id === id);
      if (!mail) return;
      mapMail(id, () => ({ unread: true }));
      if (IN_SHELL) setFlag(mail, 'seen', false).catch((e) => set({ error: errorText(e) }));
    },

    async remove(id) {
      const s = get();
      const mail = s.mails.find((m) => m.id === id);
      if (!mail || s.deleting.has(id)) return;
      let neighbour: UiMail | undefined;
      if (s.focused && s.selectedId === id) {
        const { list, index } = visibleListAndIndex(s);
        if (index >= 0) neighbour = list[index + 1] ?? list[index - 1];
      }
      set((st) => {
        const deleting = new Set(st.deleting).add(id);
        const wasSelected = st.selectedId === id;
        return {
          deleting,
          selectedId: wasSelected ? null : st.selectedId,
          focused: st.focused && !wasSelected && st.selectedId !== null,
        };
      });
      if (neighbour) {
        get().select(neighbour.id);
        set({ focused: true });
      }
      const timer = wait(DELETE_ANIMATION_MS);
      if (IN_SHELL) {
        try {
          await invoke('delete_mail', { accountId: mail.accountId, folder: mail.folder, uid: mail.uid });
        } catch (e) {
          set((st) => {
            const deleting = new Set(st.deleting);
            deleting.delete(id);
            return { deleting, error: errorText(e) };
          });
          return;
        }
      }
      await timer;
      set((st) => {
        const deleting = new Set(st.deleting);
        deleting.delete(id);
        return {
          deleting,
          mails: st.mails.filter((m) => m.id !== id),
          searchResults: st.searchResults ? st.searchResults.filter((m) => m.id !== id) : null,
        };
      });
    },

    async openCompose(compose) {
      // An open window with unsaved edits saves them first; when that fails it
      // stays open with its error and the new one does not replace it.
      if (get().compose !== null && !(await leaveOpenCompose())) return;
      set({ compose });
    },
    closeCompose: () => set({ compose: null }),
    setAddAccount: (addAccountOpen) => set({ addAccountOpen }),
    setSettings: (settingsOpen) => set({ settingsOpen }),

    showToast(text) {
      set({ toast: text });
      setTimeout(() => {
        if (get().toast === text) set({ toast: null });
      }, 4000);
    },
  };
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, installScriptedBridge } from '../test/scriptedBridge';
import { account, item } from '../test/fixtures';

const bridge = installScriptedBridge();
const { mailStore } = await import('./mailStore');
const { settingsStore } = await import('./settings');
const { mailKey, toUiMail } = await import('./model');
const { visibleMails } = await import('./visible');

const initial = { ...mailStore.getState() };
const flush = () => new Promise((r) => setTimeout(r, 0));
const st = () => mailStore.getState();

function withAccounts(ids: string[], accountId = ids[0]) {
  mailStore.setState({
    accounts: ids.map((id) => ({ id, name: id, address: id, color: '#000' })),
    accountId,
  });
}

beforeEach(() => {
  bridge.reset();
  mailStore.setState({ ...initial, deleting: new Set() });
  settingsStore.getState().set({ notify: true });
  bridge.reset();
});
afterEach(() => vi.useRealTimers());

describe('init', () => {
  it('opens the add-account dialog and does not sync without accounts', async () => {
    bridge.on('list_accounts', () => []);
    await st().init();
    expect(st().addAccountOpen).toBe(true);
    expect(bridge.commands()).toEqual(['list_accounts']);
  });

  it('loads every cached inbox in account order, then syncs', async () => {
    bridge.on('list_accounts', () => [account('a@x.com'), account('b@x.com')]);
    bridge.on('cached_folder', (a) => [item(a.accountId === 'a@x.com' ? 1 : 2)]);
    const fetched = deferred<unknown>();
    bridge.on('fetch_folder', () => fetched.promise);
    const running = st().init();
    await vi.waitFor(() => expect(st().syncing).toBe(true));
    expect(st().mails.map((m) => m.id)).toEqual(['a@x.com|inbox|1', 'b@x.com|inbox|2']);
    fetched.resolve([]);
    await running;
    expect(st().accountId).toBe('a@x.com');
    expect(bridge.calls.filter((c) => c.command === 'fetch_folder').map((c) => c.args)).toEqual([
      { accountId: 'a@x.com', folder: 'inbox', limit: 100 },
    ]);
  });

  it('goes on from the cache load begun before the first render, asking for it once', async () => {
    bridge.on('list_accounts', () => [account('a@x.com')]);
    bridge.on('cached_folder', () => [item(1)]);
    bridge.on('fetch_folder', () => [item(1), item(2)]);
    await st().preloadCache();
    expect(st().mails.map((m) => m.id)).toEqual(['a@x.com|inbox|1']);
    await st().init();
    expect(bridge.commands()).toEqual(['list_accounts', 'cached_folder', 'fetch_folder']);
    expect(st().mails).toHaveLength(2);
    await st().init();
    expect(bridge.commands().filter((c) => c === 'list_accounts')).toHaveLength(2);
  });
});

describe('sync', () => {
  it('drops a request while one runs', async () => {
    withAccounts(['a']);
    const reply = deferred<unknown>();
    bridge.on('fetch_folder', () => reply.promise);
    const first = st().sync();
    await st().sync({ notify: true });
    bridge.emit('new-mail', 'a');
    reply.resolve([]);
    await first;
    expect(bridge.commands()).toEqual(['fetch_folder']);
    expect(st().syncing).toBe(false);
  });

  it('ends at the first failing account and keeps the old lastSync', async () => {
    withAccounts(['a', 'b'], 'all');
    mailStore.setState({ lastSync: '10:00:00 共 3 封' });
    bridge.on('fetch_folder', () => Promise.reject('登录失败：bad'));
    await st().sync();
    expect(bridge.commands()).toEqual(['fetch_folder']);
    expect(st().error).toBe('登录失败：bad');
    expect(st().lastSync).toBe('10:00:00 共 3 封');
    expect(st().syncing).toBe(false);
  });

  it('fetches the inbox for the starred view and counts every reply', async () => {
    withAccounts(['a', 'b'], 'all');
    mailStore.setState({ folder: 'starred' });
    bridge.on('fetch_folder', (a) => (a.accountId === 'a' ? [item(1), item(2)] : [item(3)]));
    await st().sync();
    expect(bridge.calls.map((c) => c.args.folder)).toEqual(['inbox', 'inbox']);
    expect(st().lastSync).toMatch(/^\d\d:\d\d:\d\d 共 3 封$/);
    expect(st().mails.map((m) => m.accountId)).toEqual(['a', 'a', 'b']);
  });

  it('does not bring back the mails of an account removed during the fetch', async () => {
    withAccounts(['a', 'b']);
    const reply = deferred<unknown>();
    bridge.on('fetch_folder', () => reply.promise);
    bridge.on('remove_account', () => null);
    bridge.on('list_accounts', () => [account('b')]);
    const running = st().sync();
    await st().removeAccount('a');
    reply.resolve([item(1)]);
    await running;
    expect(st().mails).toEqual([]);
    expect(st().accountId).toBe('b');
  });

  it.each([
    ['three new mails', [item(6), item(5), item(4, { unread: false }), item(3), item(2)], ['3 封新邮件', '发件人6：主题6']],
    ['one new mail', [item(5)], ['发件人5', '主题5']],
  ])('notifies %s with the first one', async (_name, reply, expected) => {
    withAccounts(['a']);
    // uid 2 was loaded and unread before: not new.
    mailStore.setState({ mails: [toUiMail(item(2), 'a')] });
    bridge.on('fetch_folder', () => reply);
    await st().sync({ notify: true });
    await flush();
    expect(bridge.shown).toEqual([expected]);
  });

  it('asks for the permission when it is undecided and notifies once granted', async () => {
    withAccounts(['a']);
    bridge.state.permission = 'default';
    bridge.state.request = 'granted';
    bridge.on('fetch_folder', () => [item(7)]);
    await st().sync({ notify: true });
    await flush();
    expect(bridge.shown).toEqual([['发件人7', '主题7']]);
  });

  it.each([
    ['without notify', { notify: false }, 'inbox', true, 'granted'],
    ['outside the inbox', { notify: true }, 'sent', true, 'granted'],
    ['with notifications switched off', { notify: true }, 'inbox', false, 'granted'],
    ['when permission is refused', { notify: true }, 'inbox', true, 'denied'],
  ] as const)('does not notify %s', async (_n, opts, folder, setting, answer) => {
    withAccounts(['a']);
    mailStore.setState({ folder });
    settingsStore.getState().set({ notify: setting });
    bridge.state.permission = 'default';
    bridge.state.request = answer;
    bridge.on('fetch_folder', () => [item(7)]);
    await st().sync(opts);
    await flush();
    expect(bridge.shown).toEqual([]);
  });
});

describe('search', () => {
  it('applies only the reply of the latest search', async () => {
    withAccounts(['a']);
    const slow = deferred<unknown>();
    bridge.on('search_mails', (a) => (a.query === 'ab' ? slow.promise : [item(9, { account: 'a' })]));
    st().setQuery('ab');
    st().setQuery('abc');
    await flush();
    slow.resolve([item(8, { account: 'a' })]);
    await flush();
    expect(st().searchResults?.map((m) => m.uid)).toEqual([9]);
    expect(bridge.calls[1].args).toEqual({ query: 'abc', accountId: 'a', hasAttachment: false });
  });

  it.each([
    ['the query is blanked', () => st().setQuery('')],
    ['the folder changes', () => st().setFolder('sent')],
  ])('drops a reply that arrives after %s', async (_n, change) => {
    withAccounts(['a']);
    const slow = deferred<unknown>();
    bridge.on('search_mails', () => slow.promise);
    bridge.on('cached_folder', () => []);
    bridge.on('fetch_folder', () => []);
    st().setQuery('ab');
    await flush();
    change();
    slow.resolve([item(8, { account: 'a' })]);
    await flush();
    expect(st().searchResults).toBeNull();
  });

  it('clears at once on a blank query without calling the native side', async () => {
    mailStore.setState({ searchResults: [] });
    st().setQuery('   ');
    expect(st().searchResults).toBeNull();
    expect(bridge.calls).toEqual([]);
  });

  it('searches every account in the unified view', async () => {
    withAccounts(['a', 'b'], 'all');
    bridge.on('search_mails', () => []);
    st().setOnlyAttachments(true);
    mailStore.setState({ query: 'x' });
    await st().runSearch();
    expect(bridge.calls.at(-1)!.args).toEqual({ query: 'x', accountId: null, hasAttachment: true });
  });
});

describe('flags and deletes', () => {
  const load = (...uids: number[]) =>
    mailStore.setState({ mails: uids.map((u) => toUiMail(item(u, { unread: u % 2 === 1 }), 'a')) });

  it('select marks read once and does not revert on failure', async () => {
    withAccounts(['a']);
    load(1);
    bridge.on('set_flag', () => Promise.reject('同步标记失败：x'));
    st().select(mailKey('a', 'inbox', 1));
    await flush();
    expect(st().mails[0].unread).toBe(false);
    expect(st().error).toBe('同步标记失败：x');
    st().select(mailKey('a', 'inbox', 1));
    await flush();
    expect(bridge.calls.map((c) => c.args)).toEqual([
      { accountId: 'a', folder: 'inbox', uid: 1, flag: 'seen', on: true },
    ]);
  });

  it('toggleStar flips back when the native side fails', async () => {
    withAccounts(['a']);
    load(1);
    const reply = deferred();
    bridge.on('set_flag', () => reply.promise);
    st().toggleStar(mailKey('a', 'inbox', 1));
    expect(st().mails[0].starred).toBe(true);
    reply.reject('同步标记失败：y');
    await flush();
    expect(st().mails[0].starred).toBe(false);
    expect(st().error).toBe('同步标记失败：y');
  });

  it('remove keeps the mail listed when the delete fails', async () => {
    withAccounts(['a']);
    load(1, 2);
    bridge.on('delete_mail', () => Promise.reject('邮件已不存在'));
    await st().remove(mailKey('a', 'inbox', 1));
    expect(st().mails).toHaveLength(2);
    expect(st().deleting.size).toBe(0);
    expect(st().error).toBe('邮件已不存在');
  });

  it('remove in reading mode moves to the next mail, or the previous at the end', async () => {
    vi.useFakeTimers();
    withAccounts(['a']);
    load(1, 2, 3);
    bridge.on('delete_mail', () => null);
    // Newest first: uid 3, 2, 1 (same date, larger uid first).
    st().select(mailKey('a', 'inbox', 2));
    st().setFocused(true);
    const removing = st().remove(mailKey('a', 'inbox', 2));
    expect(st().deleting.has(mailKey('a', 'inbox', 2))).toBe(true);
    expect(st().selectedId).toBe(mailKey('a', 'inbox', 1));
    expect(st().focused).toBe(true);
    await vi.advanceTimersByTimeAsync(300);
    await removing;
    expect(st().mails.map((m) => m.uid)).toEqual([1, 3]);
    expect(st().deleting.size).toBe(0);

    const last = st().remove(mailKey('a', 'inbox', 1));
    expect(st().selectedId).toBe(mailKey('a', 'inbox', 3));
    await vi.advanceTimersByTimeAsync(300);
    await last;
    expect(visibleMails(st()).map((m) => m.uid)).toEqual([3]);
  });
});

describe('accounts', () => {
  it('removeAccount drops its mails and keeps the unified scope', async () => {
    withAccounts(['a', 'b'], 'all');
    mailStore.setState({ mails: [toUiMail(item(1), 'a'), toUiMail(item(2), 'b')] });
    bridge.on('remove_account', () => null);
    bridge.on('list_accounts', () => [account('b')]);
    await st().removeAccount('a');
    expect(st().accountId).toBe('all');
    expect(st().mails.map((m) => m.accountId)).toEqual(['b']);
    expect(st().addAccountOpen).toBe(false);
  });

  it('addAccount fails to its caller and changes nothing', async () => {
    withAccounts(['a']);
    bridge.on('add_account', () => Promise.reject('SMTP 服务器拒绝连接'));
    await expect(st().addAccount(account('n@x.com'), 'pw')).rejects.toBe('SMTP 服务器拒绝连接');
    expect(st().accountId).toBe('a');
  });
});

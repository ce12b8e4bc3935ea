import { describe, expect, it } from 'vitest';
import { item } from '../test/fixtures';
import { toUiMail, type UiMail } from './model';
import { visibleListAndIndex, visibleMails, type VisibleInput } from './visible';

const m = (uid: number, extra: Parameters<typeof item>[1] = {}, acc = 'a'): UiMail => toUiMail(item(uid, extra), acc);

const base: VisibleInput = {
  mails: [], searchResults: null, accountId: 'a', folder: 'inbox', filter: 'all', query: '',
  onlyAttachments: false, selectedId: null, deleting: new Set(),
};
const uids = (s: Partial<VisibleInput>) => visibleMails({ ...base, ...s }).map((x) => x.uid);

describe('visibleMails', () => {
  const mails = [
    m(1, { date: '' }),
    m(2, { date: '2026-12-21T10:00:00Z', unread: false, attachments: [{ name: 'a', size: 1 }] }),
    m(3, { date: '2026-12-21T10:00:00Z', subject: 'Invoice 发票' }),
    m(4, { date: '2026-12-22T10:00:00Z', folder: 'sent', starred: true }),
    m(5, { date: '2026-12-23T10:00:00Z' }, 'b'),
  ];

  it.each([
    ['newest first, larger uid at equal time, undated last', {}, [3, 2, 1]],
    ['the unified scope', { accountId: 'all' }, [5, 3, 2, 1]],
    ['starred across folders', { folder: 'starred' }, [4]],
    ['unread only, the selected mail always passes', { filter: 'unread', selectedId: m(2).id }, [3, 2, 1]],
    ['read only', { filter: 'read' }, [2]],
    ['attachments', { onlyAttachments: true }, [2]],
    ['a local text filter, trimmed and ignoring case', { query: '  INVOICE ' }, [3]],
  ] as const)('%s', (_n, s, expected) => {
    expect(uids({ mails, ...s })).toEqual(expected);
  });

  it('in search mode only the read filter applies', () => {
    const results = [m(9, { unread: false }, 'b'), m(8, { folder: 'junk' }, 'c')];
    expect(uids({ mails, searchResults: results, filter: 'unread', onlyAttachments: true, query: 'zzz' })).toEqual([8]);
  });

  it('visibleListAndIndex leaves out mails being deleted', () => {
    const r = visibleListAndIndex({ ...base, mails, selectedId: m(2).id, deleting: new Set([m(3).id]) });
    expect(r.list.map((x) => x.uid)).toEqual([2, 1]);
    expect(r.index).toBe(0);
  });
});

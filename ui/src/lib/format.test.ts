import { describe, expect, it } from 'vitest';
import { accountColor, formatMailDate, formatSize } from './format';

describe('formatSize', () => {
  it.each([
    [0, '1 KB'],
    [400, '1 KB'],
    [1536, '2 KB'],
    [1048576, '1024 KB'],
    [1048577, '1.0 MB'],
    [2621440, '2.5 MB'],
    [26214400, '25.0 MB'],
  ])('%d bytes → %s', (n, text) => expect(formatSize(n)).toBe(text));
});

describe('formatMailDate', () => {
  const now = new Date(2026, 11, 21, 18, 0, 0);
  const local = (d: Date) => {
    const off = -d.getTimezoneOffset();
    const sign = off >= 0 ? '+' : '-';
    const p = (n: number) => String(Math.abs(n)).padStart(2, '0');
    return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}${sign}${p(Math.trunc(off / 60))}:${p(off % 60)}`;
  };

  it('shows hours and minutes today, month/day otherwise', () => {
    const today = new Date(2026, 11, 21, 9, 5, 0);
    expect(formatMailDate(local(today), now)).toEqual({ date: '2026年12月21日', time: '09:05', ts: today.getTime() });
    const yesterday = new Date(2026, 11, 20, 23, 59, 0);
    expect(formatMailDate(local(yesterday), now)).toMatchObject({ date: '2026年12月20日', time: '12/20' });
  });

  it.each(['', 'yesterday', '2026-12-21', 'Mon, 21 Dec 2026 10:00:00 +0800', '2026-13-40T99:00:00Z',
    '2026-02-30T10:00:00Z', '2025-02-29T10:00:00Z', '2026-04-31T10:00:00+08:00', '2026-12-21T24:00:00Z'])(
    'gives no date for %j',
    (text) => expect(formatMailDate(text, now)).toEqual({ date: '', time: '', ts: 0 }),
  );

  it('reads fractions, Z and a lower-case t', () => {
    expect(formatMailDate('2026-01-02t03:04:05.678z', now).ts).toBe(Date.UTC(2026, 0, 2, 3, 4, 5, 678));
    expect(formatMailDate('2028-02-29T10:00:00Z', now).ts).toBe(Date.UTC(2028, 1, 29, 10));
    expect(formatMailDate('2026-12-31T23:59:60Z', now).ts).toBe(Date.UTC(2026, 11, 31, 23, 59, 59));
  });
});

it('accountColor sums the code points into the palette', () => {
  expect(accountColor('')).toBe('#1e6fff');
  expect(accountColor('a')).toBe(['#1e6fff', '#d9363e', '#16a34a', '#9333ea', '#ea580c', '#0891b2'][97 % 6]);
  // A character outside the basic plane counts once, by its first code unit.
  expect(accountColor('😀')).toBe(['#1e6fff', '#d9363e', '#16a34a', '#9333ea', '#ea580c', '#0891b2'][0xd83d % 6]);
});

export const ACCOUNT_COLORS = ['#1e6fff', '#d9363e', '#16a34a', '#9333ea', '#ea580c', '#0891b2'];

export function accountColor(text: string): string {
  let sum = 0;
  for (const ch of text) sum += ch.charCodeAt(0);
  return ACCOUNT_COLORS[sum % ACCOUNT_COLORS.length];
}

export function formatSize(bytes: number): string {
  if (bytes > 1048576) return `${(bytes / 1048576).toFixed(1)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

const RFC3339 =
  /^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2}):(\d{2})(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$/;

const DAYS_IN_MONTH = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

// The engine's parser rolls impossible days and hours over (Feb 30 becomes
// Mar 2, 24:00 the next day); such a text is not a date.
function validFields(m: RegExpExecArray): boolean {
  const [year, month, day, hour, minute, second] = m.slice(1, 7).map(Number);
  const leap = year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
  if (month < 1 || month > 12) return false;
  const days = month === 2 && leap ? 29 : DAYS_IN_MONTH[month - 1];
  return day >= 1 && day <= days && hour <= 23 && minute <= 59 && second <= 60;
}

const pad2 = (n: number) => String(n).padStart(2, '0');

export function clockTime(d: Date, withSeconds = false): string {
  const hm = `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
  return withSeconds ? `${hm}:${pad2(d.getSeconds())}` : hm;
}

export interface MailDate {
  date: string;
  time: string;
  ts: number;
}

export function formatMailDate(text: string, now: Date = new Date()): MailDate {
  const m = RFC3339.exec(text);
  if (!m || !validFields(m)) return { date: '', time: '', ts: 0 };
  // A leap second is a valid time that the clock has no slot for: it counts as :59.
  const sec = m[6] === '60' ? '59' : m[6];
  const norm = `${m[1]}-${m[2]}-${m[3]}T${m[4]}:${m[5]}:${sec}${m[7] ?? ''}${m[8].toUpperCase()}`;
  const ts = Date.parse(norm);
  if (Number.isNaN(ts)) return { date: '', time: '', ts: 0 };
  const d = new Date(ts);
  const today =
    d.getFullYear() === now.getFullYear() &&
    d.getMonth() === now.getMonth() &&
    d.getDate() === now.getDate();
  return {
    date: `${d.getFullYear()}年${d.getMonth() + 1}月${d.getDate()}日`,
    time: today ? clockTime(d) : `${d.getMonth() + 1}/${d.getDate()}`,
    ts,
  };
}

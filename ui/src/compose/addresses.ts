/** One recipient: no white space, "@", "<" or ">" around a single "@" and a dotted domain. */
export const EMAIL_PATTERN = /^[^\s@<>]+@[^\s@<>]+\.[^\s@<>]+$/;

export const splitAddressList = (text: string): string[] =>
  text.split(/[,;]/).map((p) => p.trim()).filter((p) => p !== '');

export const splitChipInput = (text: string): string[] =>
  text.split(/[,;\s]+/).map((p) => p.trim()).filter((p) => p !== '');

/** Keeps order; drops empty entries, the left-out address and later repeats, ignoring case. */
export function dedupeAddresses(list: string[], leaveOut = ''): string[] {
  const seen = new Set<string>();
  const out = leaveOut.toLowerCase();
  const result: string[] = [];
  for (const a of list) {
    const key = a.toLowerCase();
    if (a === '' || (out !== '' && key === out) || seen.has(key)) continue;
    seen.add(key);
    result.push(a);
  }
  return result;
}

/** The chips followed by the pieces of the typed text that are not chips yet. */
export function appendChips(chips: string[], text: string): string[] {
  const fresh = splitChipInput(text).filter((p, i, all) => !chips.includes(p) && all.indexOf(p) === i);
  return fresh.length > 0 ? [...chips, ...fresh] : chips;
}

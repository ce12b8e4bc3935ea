export const escapeHtml = (text: string) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

export const textToHtml = (text: string) => escapeHtml(text).replace(/\r?\n/g, '<br>');

export function signatureHtml(text: string): string {
  const t = text.trim();
  return t === '' ? '' : `<br><br>-- <br>${textToHtml(t)}`;
}

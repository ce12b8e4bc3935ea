// The src attribute itself: lazy-loading copies such as data-src load nothing.
const REMOTE_IMG = /<img\b[^>]*?[\s/"']src\s*=\s*["']?\s*https?:/i;
const REMOTE_CSS_URL = /url\(\s*["']?\s*https?:/i;

/** Whether the body would load images from a server (the banner offers to allow them). */
export function hasRemoteContent(html: string): boolean {
  return REMOTE_IMG.test(html) || REMOTE_CSS_URL.test(html);
}

export function frameCsp(allowRemote: boolean): string {
  const img = allowRemote ? 'data: cid: https: http:' : 'data: cid:';
  return `default-src 'none'; img-src ${img}; style-src 'unsafe-inline'; font-src data:;`;
}

// The body contains its children's margins and floats (flow-root), so its
// height is the whole content's, which the frame takes; the frame itself
// never scrolls, and is light like the mail it shows.
const FRAME_STYLE =
  'html{color-scheme:light;overflow-y:hidden}html,body{margin:0;padding:0}body{display:flow-root}' +
  "body{font-size:14px;line-height:1.7;font-family:'Segoe UI','Microsoft YaHei UI','Noto Sans CJK SC',sans-serif;" +
  'color:#1b2430;word-break:break-word}' +
  'img{max-width:100%;height:auto}table{max-width:100%}a{color:#1e6fff;pointer-events:none}';

/** The whole document the mail frame shows: the body unchanged under a strict policy. */
export function frameDocument(html: string, allowRemote: boolean): string {
  return (
    '<!DOCTYPE html><html><head><meta charset="utf-8">' +
    `<meta http-equiv="Content-Security-Policy" content="${frameCsp(allowRemote)}">` +
    `<base target="_blank"><style>${FRAME_STYLE}</style></head><body>${html}</body></html>`
  );
}

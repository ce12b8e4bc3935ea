// Allow-list cleaning of HTML that enters the rich editor. The editor lives in
// the main page, so anything that can run script, submit, frame or load from
// the network is dropped; plain formatting is kept.

const KEEP_TAGS = new Set([
  'a', 'abbr', 'b', 'big', 'blockquote', 'br', 'center', 'code', 'dd', 'del', 'div', 'dl', 'dt',
  'em', 'font', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'hr', 'i', 'img', 'ins', 'kbd', 'li', 'mark',
  'ol', 'p', 'pre', 'q', 's', 'small', 'span', 'strike', 'strong', 'sub', 'sup', 'table', 'tbody',
  'td', 'tfoot', 'th', 'thead', 'tr', 'tt', 'u', 'ul', 'caption', 'col', 'colgroup',
]);

// Dropped with everything inside them; any other unknown element is unwrapped.
const DROP_TAGS = new Set([
  'script', 'style', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'noscript',
  'template', 'title', 'head', 'meta', 'link', 'base', 'svg', 'math', 'input', 'button', 'select',
  'textarea', 'option', 'audio', 'video', 'source', 'track', 'canvas', 'portal', 'param', 'picture',
  'xml', 'noembed', 'noframes',
]);

const KEEP_ATTRS = new Set([
  'align', 'alt', 'bgcolor', 'border', 'cellpadding', 'cellspacing', 'color', 'colspan', 'dir',
  'face', 'height', 'href', 'rowspan', 'size', 'src', 'style', 'title', 'valign', 'width', 'start',
  'type', 'lang',
]);

const SAFE_HREF = /^(https?:|mailto:)/i;
const SAFE_SRC = /^(data:image\/[\w.+-]+;base64,|cid:)/i;
// Style values that can load or run something. Any backslash goes too: a CSS
// escape spells url( without the letters (u\72l), and image-set( loads a
// picture without url( at all.
const UNSAFE_STYLE =
  /\\|(?:url|image|image-set|cross-fade|src|element|expression)\s*\(|@import|javascript:|behavior\s*:|-moz-binding/i;

function cleanAttrs(from: Element, to: Element) {
  for (const attr of Array.from(from.attributes)) {
    const name = attr.name.toLowerCase();
    const value = attr.value.trim();
    if (!KEEP_ATTRS.has(name)) continue;
    if (name === 'href' && (from.localName !== 'a' || !SAFE_HREF.test(value))) continue;
    if (name === 'src' && (from.localName !== 'img' || !SAFE_SRC.test(value))) continue;
    if (name === 'style' && UNSAFE_STYLE.test(value)) continue;
    if (name === 'type' && from.localName !== 'ol' && from.localName !== 'ul') continue;
    to.setAttribute(name, attr.value);
  }
}

function copyChildren(from: Node, to: Node, doc: Document) {
  for (const child of Array.from(from.childNodes)) {
    if (child.nodeType === Node.TEXT_NODE) {
      to.appendChild(doc.createTextNode(child.textContent ?? ''));
    } else if (child.nodeType === Node.ELEMENT_NODE) {
      const el = child as Element;
      const tag = el.localName.toLowerCase();
      if (DROP_TAGS.has(tag)) continue;
      if (!KEEP_TAGS.has(tag)) {
        copyChildren(el, to, doc);
        continue;
      }
      if (tag === 'img' && !SAFE_SRC.test(el.getAttribute('src')?.trim() ?? '')) continue;
      const copy = doc.createElement(tag);
      cleanAttrs(el, copy);
      copyChildren(el, copy, doc);
      to.appendChild(copy);
    }
    // Comments, processing instructions and the like are dropped.
  }
}

export function sanitizeHtml(html: string): string {
  // DOMParser documents are inert: nothing in them runs or loads while parsed.
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const out = document.implementation.createHTMLDocument('');
  const root = out.createElement('div');
  copyChildren(parsed.body, root, out);
  return root.innerHTML;
}

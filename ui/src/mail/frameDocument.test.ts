import { describe, expect, it } from 'vitest';
import { frameDocument, hasRemoteContent } from './frameDocument';

describe('hasRemoteContent', () => {
  it.each([
    ['<img src="https://t.example/a.png">', true],
    ["<IMG alt=x SRC='http://t.example/a.png'>", true],
    ['<img src=https://t.example/a.png>', true],
    ['<div style="background: URL( \'https://t.example/b.png\')">', true],
    ['<style>p{background:url(http://t.example/c)}</style>', true],
    ['<img src="cid:part1">', false],
    ['<img src="data:image/png;base64,AAAA">', false],
    ['<a href="https://example.com/">link</a>', false],
    ['<p>see https://example.com/</p>', false],
    ['<img data-src="x" alt="https://">', false],
    ['<img data-src="https://t.example/lazy.png" src="cid:part1">', false],
    ['<img/src="https://t.example/a.png">', true],
  ])('%s → %s', (html, remote) => expect(hasRemoteContent(html)).toBe(remote));
});

describe('frameDocument', () => {
  it('puts the policy before the body and opens remote images only when allowed', () => {
    const blocked = frameDocument('<p>x</p>', false);
    expect(blocked).toMatch(/^<!DOCTYPE html><html><head><meta charset="utf-8"><meta http-equiv="Content-Security-Policy"/);
    expect(blocked).toContain(`content="default-src 'none'; img-src data: cid:; style-src 'unsafe-inline'; font-src data:;"`);
    expect(blocked).toContain('<base target="_blank">');
    expect(blocked.endsWith('<body><p>x</p></body></html>')).toBe(true);
    expect(frameDocument('', true)).toContain('img-src data: cid: https: http:;');
  });
});

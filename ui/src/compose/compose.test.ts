import { describe, expect, it } from 'vitest';
import { toUiMail } from '../state/model';
import type { UiAccount } from '../state/model';
import { item } from '../test/fixtures';
import { EMAIL_PATTERN, dedupeAddresses, splitChipInput } from './addresses';
import { buildComposeInit, prefixSubject } from './composeInit';
import { DRAFT_ID_DOMAIN, draftIdOf } from './draftId';
import { sanitizeHtml } from './sanitizeHtml';
import { base64Size } from './storedDraft';

const me: UiAccount = { id: 'me@x.com', name: 'X', address: 'Me@x.com', color: '#000' };
const mail = (extra: Parameters<typeof item>[1] = {}) => toUiMail(item(1, { account: 'me@x.com', ...extra }), '');

describe('prefixSubject', () => {
  it.each([
    ['hello', 'Re', 'Re: hello'],
    ['RE: hello', 'Re', 'RE: hello'],
    ['re :hello', 'Re', 're :hello'],
    ['Reply: x', 'Re', 'Re: Reply: x'],
    ['Fwd: a', 'Fwd', 'Fwd: a'],
    ['Re: a', 'Fwd', 'Fwd: Re: a'],
  ] as const)('%s with %s', (subject, prefix, expected) => {
    expect(prefixSubject(subject, prefix)).toBe(expected);
  });
});

describe('address helpers', () => {
  it('dedupeAddresses keeps order, ignores case and leaves one address out', () => {
    expect(dedupeAddresses(['A@x.com', '', 'b@x.com', 'a@X.com', 'ME@x.com'], 'me@x.com')).toEqual([
      'A@x.com',
      'b@x.com',
    ]);
  });

  it('splitChipInput splits at runs of separators and blanks', () => {
    expect(splitChipInput(' a@x.com,, b@x.com ;c@x.com\td@x.com ')).toEqual(['a@x.com', 'b@x.com', 'c@x.com', 'd@x.com']);
    expect(splitChipInput('张三 <z@x.com>')).toEqual(['张三', '<z@x.com>']);
  });

  it.each([
    ['a@b.c', true],
    ['first.last@mail.example.com', true],
    ['张三@例子.中国', true],
    ['a@b', false],
    ['a b@c.d', false],
    ['<z@x.com>', false],
    ['a@@b.c', false],
    ['@b.c', false],
    ['a@b.', false],
  ])('EMAIL_PATTERN %s → %s', (text, ok) => {
    expect(EMAIL_PATTERN.test(text)).toBe(ok);
  });
});

describe('buildComposeInit', () => {
  it('reply addresses the sender; replying to an own message addresses its recipients, own address kept', () => {
    expect(buildComposeInit('reply', me, '', mail({ from_address: 'bob@x.com' })).to).toBe('bob@x.com');
    const own = mail({ from_address: 'me@X.com', to: 'me@x.com, c@x.com; C@x.com' });
    expect(buildComposeInit('reply', me, '', own).to).toBe('me@x.com, c@x.com');
  });

  it('replyAll never repeats, never lists the account and never puts one address in both fields', () => {
    const m = mail({ from_address: 'bob@x.com', to: 'me@x.com, ann@x.com, BOB@x.com', cc: 'ann@x.com; me@x.com, dan@x.com' });
    const init = buildComposeInit('replyAll', me, '', m);
    expect(init.to).toBe('bob@x.com, ann@x.com');
    expect(init.cc).toBe('dan@x.com');
    expect(init.inReplyTo).toBe('m1@example.com');
    expect(init.subject).toBe('Re: 主题1');
  });

  it('quotes the original below the signature, escaped', () => {
    const m = mail({ from_name: 'A<b>', body: 'x < y\n\n  \nz' });
    const init = buildComposeInit('reply', me, ' 张三\n经理 ', m);
    expect(init.html.startsWith('<br><br>-- <br>张三<br>经理<br><br><div>')).toBe(true);
    expect(init.html).toContain('A&lt;b&gt; &lt;sender1@example.com&gt; 写道：<br><blockquote');
    expect(init.html).toContain('>x &lt; y<br>z</blockquote></div>');
  });

  it('forward carries a reference only when the mail has attachments', () => {
    const plain = buildComposeInit('forward', me, '', mail({ subject: 'Re: hi' }));
    expect(plain.forward).toBeUndefined();
    expect(plain.subject).toBe('Fwd: Re: hi');
    expect(plain.to).toBe('');
    expect(plain.html).toContain('---------- 转发的邮件 ----------<br>发件人：');
    const withFile = buildComposeInit('forward', me, '', mail({ attachments: [{ name: 'a.pdf', size: 3 }] }));
    expect(withFile.forward).toEqual({ folder: 'inbox', uid: 1 });
    expect(withFile.inReplyTo).toBeUndefined();
  });

  it.each([
    [`<draft-abc123@${DRAFT_ID_DOMAIN}>`, 'abc123'],
    [`draft-abc123@${DRAFT_ID_DOMAIN}`, 'abc123'],
    ['draft-abc123@elsewhere.com', null],
    ['m1@example.com', null],
  ])('draft mode keeps the draft id of %s', (messageId, kept) => {
    const init = buildComposeInit('draft', me, 'sig', mail({ folder: 'drafts', message_id: messageId, subject: '（无主题）', cc: 'c@x.com' }));
    if (kept) expect(init.draftId).toBe(kept);
    else expect(init.draftId).toMatch(/^[0-9a-z]{12,}$/);
    expect(init.subject).toBe('');
    expect(init.cc).toBe('c@x.com');
    expect(init.html).not.toContain('-- ');
    expect(init.inReplyTo).toBeUndefined();
    expect(draftIdOf(messageId)).toBe(kept);
  });

  it('draft mode cleans the stored HTML before it enters the editor', () => {
    const html =
      '<p style="color:red">Hi <b>there</b></p><img src=x onerror="alert(1)"><img src="data:image/png;base64,AAAA">' +
      '<script>alert(2)</script><a href="javascript:alert(3)">j</a><a href="https://ok.example/">k</a>' +
      '<form action="https://evil/"><input name=q>text</form><iframe src="https://evil/"></iframe>' +
      '<div style="background:url(https://t.example/p.png)">u</div><svg onload="alert(4)"></svg>';
    const init = buildComposeInit('draft', me, '', mail({ folder: 'drafts', html }));
    expect(init.html).toBe(
      '<p style="color:red">Hi <b>there</b></p><img src="data:image/png;base64,AAAA"><a>j</a>' +
        '<a href="https://ok.example/">k</a>text<div>u</div>',
    );
  });
});

describe('sanitizeHtml', () => {
  it.each([
    ['<b onclick="x()">b</b>', '<b>b</b>'],
    ['<img src="https://remote.example/a.png">', ''],
    ['<img src="cid:part1">', '<img src="cid:part1">'],
    ['<a href=" MAILTO:a@b.c">m</a>', '<a href=" MAILTO:a@b.c">m</a>'],
    ['<meta http-equiv="refresh" content="0;url=https://x/">t', 't'],
    ['<link rel="stylesheet" href="https://x/s.css"><style>@import "https://x";</style>t', 't'],
    ['<font face="宋体" size="5" color="#f00">字</font>', '<font face="宋体" size="5" color="#f00">字</font>'],
    ['<table border="1"><tbody><tr><td colspan="2">c</td></tr></tbody></table>', '<table border="1"><tbody><tr><td colspan="2">c</td></tr></tbody></table>'],
    ['<custom-el><span>in</span></custom-el><!-- c -->', '<span>in</span>'],
    ['<div style="background:u\\72l(https://t.example/p.png)">u</div>', '<div>u</div>'],
    ["<span style=\"background-image:image-set('https://t.example/p.png' 1x)\">s</span>", '<span>s</span>'],
    ["<p style=\"background:-webkit-image-set('https://t.example/p.png' 1x)\">p</p>", '<p>p</p>'],
  ])('%s', (html, expected) => {
    expect(sanitizeHtml(html)).toBe(expected);
  });
});

describe('base64Size', () => {
  it.each([
    ['', 0],
    ['YQ==', 1],
    ['YWI=', 2],
    ['YWJj', 3],
    ['/wCAgYKD', 6],
  ])('%s stands for %i bytes', (data, size) => {
    expect(base64Size(data)).toBe(size);
  });
});

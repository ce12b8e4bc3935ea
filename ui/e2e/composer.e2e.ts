import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { DRAFT_ID_DOMAIN } from '../src/compose/draftId';
import type { OutMail } from '../src/lib/records';
import { calls, mailItem, ME, release, script, withFakeShell } from './fakeShell';
import { browserSuite } from './harness';

const suite = browserSuite();
let page: Page;

const hostileDraft = `<p>草稿<b>正文</b></p><img src="data:image/png;base64,xx" onerror="parent.__TOLVARD_BRIDGE__.invoke('hacked',{});window.__hacked=1">`;

async function open() {
  page = await suite.open({}, (p) => withFakeShell(p, {
    accounts: [ME],
    folders: {
      'me@example.com|inbox': [mailItem(1, { subject: '项目进度', to: 'me@example.com, li@example.com' })],
      'me@example.com|drafts': [
        mailItem(7, { folder: 'drafts', subject: '未完成的草稿', message_id: `draft-keep01@${DRAFT_ID_DOMAIN}`, html: hostileDraft, to: 'li@example.com' }),
      ],
    },
  }));
  await page.locator('[data-mail-id]').first().click();
}

const dialog = () => page.getByRole('dialog', { name: '写邮件' });
const saves = async () => (await calls(page, 'save_draft')).map((c) => c.args as { draftId: string; out: { subject: string } });

async function compose(subject: string) {
  await page.keyboard.press('Escape');
  await page.locator('body').click({ position: { x: 900, y: 700 } });
  await page.keyboard.press('c');
  await dialog().waitFor();
  await page.getByRole('textbox', { name: '主题' }).fill(subject);
}

describe('composer with the native side', () => {
  it('autosaves after 3 s; a close whose save fails keeps the window and what was written', async () => {
    await open();
    await compose('周报');
    await page.getByText(/^草稿已自动保存 \d\d:\d\d$/).waitFor({ timeout: 6000 });
    const [first] = await saves();
    expect(first.out.subject).toBe('周报');

    await page.getByRole('textbox', { name: '主题' }).fill('周报（改）');
    await script(page, 'save_draft', { error: '连接已断开' });
    await page.getByRole('button', { name: '关闭（自动存为草稿）' }).click();
    await page.getByText('草稿保存失败：连接已断开').waitFor();
    expect(await dialog().count()).toBe(1);
    expect(await page.getByRole('textbox', { name: '主题' }).inputValue()).toBe('周报（改）');

    await script(page, 'save_draft', null);
    await page.getByRole('button', { name: '关闭（自动存为草稿）' }).click();
    await page.getByRole('status').filter({ hasText: '已存入草稿箱' }).waitFor();
    await expect.poll(() => dialog().count()).toBe(0);
    const all = await saves();
    expect(all.at(-1)!.out.subject).toBe('周报（改）');
    expect(new Set(all.map((s) => s.draftId)).size).toBe(1);
  });

  it('opening another message saves the unsaved one first', async () => {
    await open();
    await compose('写到一半');
    await page.getByRole('button', { name: '回复', exact: true }).click();
    await page.getByRole('textbox', { name: '主题' }).and(page.locator('[value^="Re:"]')).waitFor();
    expect((await saves()).map((s) => s.out.subject)).toEqual(['写到一半']);
    expect(await page.getByRole('textbox', { name: '主题' }).inputValue()).toBe('Re: 项目进度');
  });

  it('a send cancels the pending autosave and cannot be closed until it ends', async () => {
    await open();
    await compose('马上发送');
    await page.getByRole('textbox', { name: '收件人' }).fill('li@example.com');
    await script(page, 'send_mail', { hold: true });
    await page.getByRole('button', { name: '发送', exact: true }).click();
    await page.getByRole('button', { name: /发送中/ }).waitFor();
    expect(await page.getByRole('button', { name: '关闭（自动存为草稿）' }).isDisabled()).toBe(true);
    await page.waitForTimeout(3500);
    expect(await saves()).toEqual([]);
    await release(page, 'send_mail');
    await page.getByRole('status').filter({ hasText: '邮件已发送' }).waitFor();
    await expect.poll(() => dialog().count()).toBe(0);
    const [sent] = await calls(page, 'send_mail');
    expect(sent.args).toMatchObject({ accountId: 'me@example.com', out: { to: 'li@example.com', subject: '马上发送', bcc: '' } });
    await page.waitForTimeout(3500);
    expect(await saves()).toEqual([]);
    // The sync 3 s after the send.
    expect((await calls(page, 'fetch_folder')).length).toBeGreaterThanOrEqual(2);
  });

  it('a failed send keeps the window with the error', async () => {
    await open();
    await compose('失败的发送');
    await page.getByRole('textbox', { name: '收件人' }).fill('li@example.com');
    await script(page, 'send_mail', { error: 'SMTP 服务器拒绝连接' });
    await page.getByRole('button', { name: '发送', exact: true }).click();
    await page.getByText('SMTP 服务器拒绝连接').waitFor();
    expect(await dialog().count()).toBe(1);
  });

  it('reopening a stored draft keeps its id and leaves its handlers behind', async () => {
    await open();
    await page.getByRole('button', { name: /^草稿箱/ }).click();
    await page.locator('[data-mail-id]').filter({ hasText: '未完成的草稿' }).click();
    await page.getByRole('button', { name: '继续编辑' }).click();
    await dialog().waitFor();
    const editor = page.locator('[contenteditable][aria-label="正文"]');
    expect(await editor.innerHTML()).toBe('<p>草稿<b>正文</b></p><img src="data:image/png;base64,xx">');
    expect(await page.evaluate(() => (window as unknown as { __hacked?: number }).__hacked)).toBeUndefined();
    expect((await calls(page)).map((c) => c.command)).not.toContain('hacked');
    // Its Bcc and files come from the server copy and are saved again.
    expect((await calls(page, 'open_draft')).map((c) => c.args)).toEqual([{ accountId: 'me@example.com', folder: 'drafts', uid: 7 }]);
    await dialog().locator('[data-valid="true"]', { hasText: 'mi@example.com' }).waitFor();
    await page.getByRole('button', { name: '移除 报价.csv' }).waitFor();
    await page.getByRole('textbox', { name: '主题' }).fill('未完成的草稿（续）');
    await page.getByRole('button', { name: '关闭（自动存为草稿）' }).click();
    await expect.poll(() => dialog().count()).toBe(0);
    const saved = (await calls(page, 'save_draft')).map((c) => c.args as { draftId: string; out: OutMail });
    expect(saved.map((s) => [s.draftId, s.out.bcc, s.out.attachments])).toEqual([
      ['keep01', 'mi@example.com', [{ name: '报价.csv', data: 'YWJj' }]],
    ]);
  });

  it('keeps a draft closed whose server copy cannot be read', async () => {
    await open();
    await script(page, 'open_draft', { error: '邮件已不存在' });
    await page.getByRole('button', { name: /^草稿箱/ }).click();
    await page.locator('[data-mail-id]').filter({ hasText: '未完成的草稿' }).click();
    await page.getByRole('button', { name: '继续编辑' }).click();
    await page.getByRole('status').filter({ hasText: '读取草稿失败：邮件已不存在' }).waitFor();
    expect(await dialog().count()).toBe(0);
    expect(await calls(page, 'save_draft')).toEqual([]);
  });

  it('refuses attachments over 25 MB in total and adds smaller ones', async () => {
    await open();
    await compose('附件');
    const input = page.locator('input[type="file"][multiple]');
    const big = (name: string) => ({ name, mimeType: 'application/octet-stream', buffer: Buffer.alloc(13 * 1024 * 1024) });
    await input.setInputFiles([big('a.bin'), big('b.bin')]);
    await page.getByText('附件总大小不能超过 25.0 MB').waitFor();
    expect(await page.getByRole('button', { name: /^移除 .\.bin$/ }).count()).toBe(0);
    await input.setInputFiles([{ name: '说明.txt', mimeType: 'text/plain', buffer: Buffer.from('你好') }]);
    await page.getByRole('button', { name: '移除 说明.txt' }).waitFor();
    expect(await page.getByText('附件总大小不能超过').count()).toBe(0);
  });

  it('formats, links only web and mail addresses, switches to plain text and suggests contacts', async () => {
    await open();
    await compose('格式');
    const editor = page.locator('[contenteditable][aria-label="正文"]');
    await editor.click();
    await page.keyboard.type('重要通知');
    await page.keyboard.press('Control+a');
    await page.getByRole('button', { name: '加粗' }).click();
    await page.getByRole('combobox', { name: '字号' }).selectOption('5');
    expect(await editor.innerHTML()).toContain('<font size="5">重要通知</font>');
    expect(await editor.innerHTML()).toMatch(/<b>.*重要通知.*<\/b>/);

    await editor.click();
    await page.keyboard.press('Control+a');
    await page.getByRole('button', { name: '链接' }).click();
    await page.getByRole('textbox', { name: '链接地址' }).fill('javascript:alert(1)');
    await page.getByRole('button', { name: '插入', exact: true }).click();
    expect(await editor.innerHTML()).not.toContain('<a');
    await page.keyboard.press('Control+a');
    await page.getByRole('button', { name: '链接' }).click();
    expect(await page.getByRole('textbox', { name: '链接地址' }).inputValue()).toBe('https://');
    await page.getByRole('textbox', { name: '链接地址' }).fill('https://example.com/');
    await page.getByRole('button', { name: '插入', exact: true }).click();
    expect(await editor.innerHTML()).toContain('<a href="https://example.com/">');

    await page.getByRole('button', { name: '切换为纯文本' }).click();
    const plain = page.getByRole('textbox', { name: '正文' });
    expect(await plain.inputValue()).toContain('重要通知');
    expect(await page.getByRole('button', { name: '加粗' }).count()).toBe(0);
    await plain.fill('第一行\n<第二行>');
    await page.getByRole('button', { name: '切换为富文本' }).click();
    await expect.poll(() => editor.innerHTML()).toBe('第一行<br>&lt;第二行&gt;');

    const to = page.getByRole('textbox', { name: '收件人' });
    await to.fill('LI@');
    await page.getByRole('button', { name: 'li@example.com' }).click();
    await page.locator('[data-valid="true"]', { hasText: 'li@example.com' }).waitFor();
    expect(await to.inputValue()).toBe('');
  });
});

// Run by the ui_real_core_test program, which starts Dovecot, Postfix, a
// keyring and the headless host and passes their addresses in.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, screenshot } from './harness';

const hostUrl = process.env.TOLVARD_HOST_URL;
const account = hostUrl
  ? (JSON.parse(process.env.TOLVARD_LAB_ACCOUNT!) as {
      address: string; password: string; imapHost: string; imapPort: number; smtpHost: string; smtpPort: number;
    })
  : undefined;

let browser: Browser;
let page: Page;

describe.skipIf(!hostUrl)('the page against the real core', () => {
  beforeAll(async () => {
    browser = await launchBrowser();
    page = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
  });
  afterAll(async () => {
    await browser?.close();
  });

  it('adds an account, reads an HTML mail with its remote image blocked, replies and sees it sent', async () => {
    const a = account!;
    await page.goto(hostUrl!);
    const add = page.getByRole('dialog', { name: '添加邮箱账号' });
    await add.waitFor();
    expect(await add.getByRole('button', { name: '关闭' }).count()).toBe(0);
    await add.getByRole('button', { name: '其他 IMAP' }).click();
    await add.getByPlaceholder('邮箱地址').fill(a.address);
    await add.getByPlaceholder('授权码（不是登录密码）').fill(a.password);
    await add.getByPlaceholder('IMAP 服务器').fill(a.imapHost);
    await add.getByRole('textbox', { name: 'IMAP 端口' }).fill(String(a.imapPort));
    await add.getByPlaceholder('SMTP 服务器').fill(a.smtpHost);
    await add.getByRole('textbox', { name: 'SMTP 端口' }).fill(String(a.smtpPort));
    await add.getByRole('button', { name: '测试连接并添加' }).click();
    await expect.poll(() => add.count(), { timeout: 30_000 }).toBe(0);

    // The account is named after its domain; the inbox shows the mail.
    await page.getByText('tolvard.test', { exact: true }).waitFor();
    const row = page.locator('[data-mail-id]').filter({ hasText: '季度报告' });
    await row.waitFor({ timeout: 30_000 });
    await row.click();
    await page.getByText('为保护隐私，已拦截邮件中的远程图片').waitFor();
    const frame = page.frameLocator('iframe[title="邮件正文"]');
    expect(await frame.locator('#greeting').textContent()).toBe('你好，请查收本季度报告。');
    await screenshot(page, 'real-core-reader');

    await page.getByRole('button', { name: '回复', exact: true }).click();
    const compose = page.getByRole('dialog', { name: '写邮件' });
    await compose.waitFor();
    expect(await compose.getByRole('textbox', { name: '主题' }).inputValue()).toBe('Re: 季度报告');
    await compose.locator('[data-valid="true"]', { hasText: 'bob@tolvard.test' }).waitFor();
    await page.keyboard.type('收到，谢谢！');
    await compose.getByRole('button', { name: '发送', exact: true }).click();
    await page.getByRole('status').filter({ hasText: '邮件已发送' }).waitFor({ timeout: 60_000 });

    await page.getByRole('button', { name: /^已发送/ }).click();
    await page.locator('[data-mail-id]').filter({ hasText: 'Re: 季度报告' }).waitFor({ timeout: 30_000 });
    expect(await page.locator('[role="alert"]').count()).toBe(0);
    await screenshot(page, 'real-core-sent');
  });

  // The C++ side seeded a draft with a Bcc and two files, and a mail with a
  // GBK CSV and bytes that are no UTF-8; it compares what arrives byte for byte.
  it('continues a draft with its Bcc and files, downloads and forwards attachments unchanged', async () => {
    // The last toast would cover the composer's send button.
    await page.getByRole('status').waitFor({ state: 'detached', timeout: 10_000 });
    await page.getByRole('button', { name: /^草稿箱/ }).click();
    await page.locator('[data-mail-id]').filter({ hasText: '带附件的草稿' }).click({ timeout: 30_000 });
    await page.getByRole('button', { name: '继续编辑' }).click();
    const compose = page.getByRole('dialog', { name: '写邮件' });
    await compose.waitFor();
    await compose.locator('[data-valid="true"]', { hasText: 'carol@tolvard.test' }).waitFor();
    await compose.getByRole('button', { name: '移除 报价单.csv' }).waitFor();
    await compose.getByRole('button', { name: '移除 raw.bin' }).waitFor();
    await compose.getByRole('button', { name: '发送', exact: true }).click();
    // The window closes once the send is done; a failure would keep it open with its text.
    await expect
      .poll(async () => ((await compose.count()) === 0 ? '' : await compose.locator('[role="alert"]').allTextContents()), {
        timeout: 60_000,
      })
      .toBe('');

    await page.getByRole('button', { name: /^收件箱/ }).click();
    await page.locator('[data-mail-id]').filter({ hasText: '原样附件' }).click({ timeout: 30_000 });
    await page.getByRole('button', { name: /^报价单\.csv/ }).click();
    await page.getByRole('status').filter({ hasText: '报价单.csv' }).waitFor({ timeout: 30_000 });
    await page.getByRole('button', { name: /^raw\.txt/ }).click();
    await page.getByRole('status').filter({ hasText: 'raw.txt' }).waitFor({ timeout: 30_000 });
    await page.getByRole('status').waitFor({ state: 'detached', timeout: 10_000 });

    await page.getByRole('button', { name: '转发', exact: true }).click();
    await compose.waitFor();
    await compose.getByRole('textbox', { name: '收件人' }).fill('bob@tolvard.test');
    await compose.getByRole('button', { name: '发送', exact: true }).click();
    await page.getByRole('status').filter({ hasText: '邮件已发送' }).waitFor({ timeout: 60_000 });
    expect(await page.locator('[role="alert"]').count()).toBe(0);
  }, 180_000);
});

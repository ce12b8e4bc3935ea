import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { AccountConfig } from '../src/lib/records';
import { calls, mailItem, ME, script, withFakeShell } from './fakeShell';
import { browserSuite, screenshot } from './harness';

const suite = browserSuite();
let page: Page;

async function open(accounts: AccountConfig[]) {
  const attachments = [{ name: '合同.pdf', size: 2048 }, { name: '报价.xlsx', size: 3 * 1048576 }];
  page = await suite.open({}, (p) => withFakeShell(p, { accounts, folders: { 'me@example.com|inbox': [mailItem(1, { attachments })] } }));
}

describe('dialogs with the native side', () => {
  it('without accounts the add-account dialog opens by itself and cannot be closed', async () => {
    await open([]);
    const dialog = page.getByRole('dialog', { name: '添加邮箱账号' });
    await dialog.waitFor();
    expect(await dialog.getByRole('button', { name: '关闭' }).count()).toBe(0);
    await page.keyboard.press('Escape');
    expect(await dialog.count()).toBe(1);
    expect(await page.getByRole('button', { name: '写邮件' }).first().isDisabled()).toBe(true);
    await dialog.getByText('IMAP imap.qq.com:993（SSL） · SMTP smtp.qq.com:465').waitFor();
    await dialog.getByRole('button', { name: 'Outlook' }).click();
    await dialog.getByText('IMAP outlook.office365.com:993（SSL） · SMTP smtp.office365.com:587').waitFor();
    await screenshot(page, 'add-account-light');

    await dialog.getByRole('button', { name: '其他 IMAP' }).click();
    await dialog.getByPlaceholder('邮箱地址').fill(' Li.Lei@Example.COM ');
    await dialog.getByPlaceholder('授权码（不是登录密码）').fill('code');
    const submit = dialog.getByRole('button', { name: '测试连接并添加' });
    expect(await submit.isDisabled()).toBe(true);
    await dialog.getByPlaceholder('IMAP 服务器').fill('imap.example.com');
    await dialog.getByPlaceholder('SMTP 服务器').fill('smtp.example.com');
    await dialog.getByRole('textbox', { name: 'SMTP 端口' }).fill('58x');
    const refusal = 'invalid args `config` for command `add_account`: invalid type: null, expected u16';
    await script(page, 'add_account', { error: refusal });
    await submit.click();
    await dialog.getByRole('alert').filter({ hasText: refusal }).waitFor();
    const [attempt] = await calls(page, 'add_account');
    expect(attempt.args).toEqual({
      config: {
        id: 'li.lei@example.com',
        name: 'Example.COM ',
        address: 'Li.Lei@Example.COM',
        imap_host: 'imap.example.com',
        imap_port: 993,
        smtp_host: 'smtp.example.com',
        smtp_port: null,
        save_sent_copy: true,
      },
      password: 'code',
    });

    await dialog.getByRole('textbox', { name: 'SMTP 端口' }).fill('587');
    await script(page, 'add_account', null);
    await submit.click();
    await expect.poll(() => dialog.count()).toBe(0);
    // Reopened, it keeps the last attempt but not the password.
    await page.getByRole('button', { name: '添加邮箱' }).click();
    await dialog.waitFor();
    expect(await dialog.getByPlaceholder('邮箱地址').inputValue()).toBe(' Li.Lei@Example.COM ');
    expect(await dialog.getByPlaceholder('授权码（不是登录密码）').inputValue()).toBe('');
    expect(await dialog.getByRole('button', { name: '其他 IMAP' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('a failed sync shows the banner; retry clears it', async () => {
    await open([ME]);
    await script(page, 'fetch_folder', { error: '登录失败，请检查授权码是否正确、是否已开启 IMAP 服务：NO' });
    await page.keyboard.press('F5');
    const banner = page.getByRole('alert');
    await banner.filter({ hasText: '登录失败，请检查授权码是否正确、是否已开启 IMAP 服务：NO（已缓存的邮件仍可阅读）' }).waitFor();
    await script(page, 'fetch_folder', null);
    await banner.getByRole('button', { name: '重试' }).click();
    await expect.poll(() => banner.count()).toBe(0);
  });

  it('removing an account asks first; a failure shows a toast', async () => {
    await open([ME]);
    await page.locator('[data-mail-id]').first().waitFor();
    await page.getByRole('button', { name: /设置/ }).last().click();
    const messages: string[] = [];
    page.on('dialog', (d) => {
      messages.push(d.message());
      void d.accept();
    });
    await script(page, 'remove_account', { error: '删除授权码失败：locked' });
    await page.getByRole('button', { name: '移除' }).click();
    await page.getByRole('status').filter({ hasText: '移除失败：删除授权码失败：locked' }).waitFor();
    expect(messages).toEqual(['移除账号 me@example.com？\n只会删除本机缓存和已保存的授权码，不影响服务器上的邮件。']);
  });

  it('downloads an attachment by its position and says where it went, or why not', async () => {
    await open([ME]);
    await page.locator('[data-mail-id]').first().click();
    await page.getByText('2 个附件').waitFor();
    await page.getByRole('button', { name: /报价.xlsx\s*3.0 MB/ }).click();
    await page.getByRole('status').filter({ hasText: '已保存到 /home/user/Downloads/attachment-1' }).waitFor();
    expect((await calls(page, 'download_attachment'))[0].args).toEqual({ accountId: 'me@example.com', folder: 'inbox', uid: 1, index: 1 });
    await script(page, 'download_attachment', { error: '邮件已不存在' });
    await page.getByRole('button', { name: /合同.pdf\s*2 KB/ }).click();
    await page.getByRole('status').filter({ hasText: '下载失败：邮件已不存在' }).waitFor();
  });
});

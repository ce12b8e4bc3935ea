import type { Browser, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { browserSuite, screenshot } from './harness';

const suite = browserSuite();
let page: Page;

async function open(width = 1280, height = 800, extra: Parameters<Browser['newContext']>[0] = {}) {
  page = await suite.open({ viewport: { width, height }, ...extra });
  await page.locator('[data-mail-id]').first().waitFor();
}

const rows = () => page.locator('[data-mail-id]');
const row = (subject: string) => rows().filter({ hasText: subject });
const box = async (selector: string) => (await page.locator(selector).first().boundingBox())!;
const settle = () => page.waitForTimeout(400);

describe('preview', () => {
  it('loads the demo mailbox; selecting reads a mail and marks it read', async () => {
    await open();
    expect(await rows().count()).toBe(5);
    const inbox = page.getByRole('button', { name: /^收件箱/ });
    expect(await inbox.textContent()).toBe('收件箱3');
    await row('登录提醒').click();
    await page.getByRole('heading', { name: '登录提醒：新设备登录' }).waitFor();
    await expect.poll(() => inbox.textContent()).toBe('收件箱2');
    await settle();
    await screenshot(page, 'mailbox-light');
    await page.getByRole('button', { name: '切换到深色' }).click();
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
    // The switch does not animate colours: even a button, whose colours
    // otherwise transition, has its dark accent at once.
    const bg = await page.getByRole('button', { name: '写邮件' }).evaluate((el) => getComputedStyle(el).backgroundColor);
    expect(bg).toBe('rgb(74, 141, 255)');
    await screenshot(page, 'mailbox-dark');
  });

  it('stars from the row without selecting it, and deletes with the row animation', async () => {
    await open();
    const target = row('双旦促销');
    await target.hover();
    await target.getByRole('button', { name: '加星标' }).click();
    expect(await page.locator('[aria-selected="true"]').count()).toBe(0);
    await page.getByRole('button', { name: /^星标邮件/ }).click();
    await expect.poll(() => rows().count()).toBe(2);
    await page.getByRole('button', { name: /^收件箱/ }).click();

    await row('如何提高工作效率').click();
    // Record the leaving row's state as it happens, whatever the machine's load.
    await page.evaluate(() => {
      const w = window as unknown as { __gone: number };
      w.__gone = 0;
      new MutationObserver(() => {
        w.__gone = Math.max(w.__gone, document.querySelectorAll('.row-exit.gone[inert]').length);
      }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['class'] });
    });
    await page.getByRole('button', { name: '删除', exact: true }).click();
    await expect.poll(() => rows().count(), { timeout: 5000 }).toBe(4);
    expect(await page.evaluate(() => (window as unknown as { __gone: number }).__gone)).toBe(1);
    expect(await page.getByText('选择一封邮件开始阅读').isVisible()).toBe(true);
  });

  it('reading mode hides the list; J and K step, Esc returns', async () => {
    await open();
    await row('登录提醒').dblclick();
    await page.getByText('2 / 5').waitFor();
    await settle();
    await expect.poll(async () => (await box('[data-column="list"]')).width).toBeLessThan(1);
    expect(await page.locator('[data-column="list"]').isVisible()).toBe(false);
    await screenshot(page, 'reading-light');
    await page.keyboard.press('j');
    await page.getByText('3 / 5').waitFor();
    await page.keyboard.press('k');
    await page.keyboard.press('k');
    await page.getByText('1 / 5').waitFor();
    expect(await page.getByRole('button', { name: '上一封（K）' }).isDisabled()).toBe(true);
    await page.keyboard.press('Escape');
    await expect.poll(async () => (await box('[data-column="list"]')).width).toBe(384);
  });

  it('searches the loaded mails with / and shows the result line', async () => {
    await open();
    await page.keyboard.press('/');
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe('search-box');
    await page.keyboard.type('c');
    expect(await page.locator('#search-box').inputValue()).toBe('c');
    expect(await page.getByRole('dialog').count()).toBe(0);
    await page.locator('#search-box').fill('看展');
    await page.getByText('搜索“看展”：1 个结果（仅限已同步到本地的邮件）').waitFor();
    expect(await rows().count()).toBe(1);
    await page.locator('#search-box').fill('没有这个');
    await page.getByText('没有找到匹配的邮件').waitFor();
  });

  it('opens the composer with C and closes it; sending in the preview closes with a toast', async () => {
    await open();
    await page.keyboard.press('c');
    const dialog = page.getByRole('dialog', { name: '写邮件' });
    await dialog.waitFor();
    await page.getByText('发件人：demo@qq.com').waitFor();
    await page.getByRole('textbox', { name: '收件人' }).fill('bad address@x');
    await page.keyboard.press('Enter');
    await page.getByRole('textbox', { name: '主题' }).fill('周报');
    await settle();
    await screenshot(page, 'compose-light');
    await page.getByRole('button', { name: '发送', exact: true }).click();
    await page.getByText('收件人地址格式不正确：bad').waitFor();
    await page.getByRole('button', { name: '移除 bad' }).click();
    await page.getByRole('button', { name: '移除 address@x' }).click();
    // Typed but not committed as a chip: sending still counts it.
    await page.getByRole('textbox', { name: '收件人' }).fill('friend@example.com');
    await page.getByRole('button', { name: '发送', exact: true }).click();
    await page.getByRole('status').filter({ hasText: '邮件已发送' }).waitFor();
    await expect.poll(() => dialog.count()).toBe(0);

    await page.keyboard.press('c');
    await dialog.waitFor();
    await page.getByRole('button', { name: '关闭（自动存为草稿）' }).click();
    await expect.poll(() => dialog.count()).toBe(0);
  });

  it('the compose window moves by its title bar and resizes from its corner, within bounds', async () => {
    await open();
    await page.keyboard.press('c');
    const dialog = page.getByRole('dialog', { name: '写邮件' });
    await dialog.waitFor();
    await dialog.evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished)));
    const start = (await dialog.boundingBox())!;
    // 720 wide, round(0.78 × 800) high, 24 px from the right and bottom edges.
    expect(start).toMatchObject({ width: 720, height: 624, x: 1280 - 720 - 24, y: 800 - 624 - 24 });
    const title = page.getByText('发件人：demo@qq.com');
    const t = (await title.boundingBox())!;
    await page.mouse.move(t.x + 5, t.y + 5);
    await page.mouse.down();
    await page.mouse.move(t.x - 2000, t.y - 2000, { steps: 5 });
    await page.mouse.up();
    const moved = (await dialog.boundingBox())!;
    expect(moved.x).toBe(120 - 720);
    expect(moved.y).toBe(0);
    // Only 120 px stay visible; drag it back by that part of the title bar.
    await page.mouse.move(60, 20);
    await page.mouse.down();
    await page.mouse.move(860, 120, { steps: 5 });
    await page.mouse.up();
    const back = (await dialog.boundingBox())!;
    expect(back).toMatchObject({ x: 200, y: 100 });
    const corner = { x: back.x + back.width - 10, y: back.y + back.height - 10 };
    await page.mouse.move(corner.x, corner.y);
    await page.mouse.down();
    await page.mouse.move(corner.x - 1000, corner.y - 1000, { steps: 5 });
    await page.mouse.up();
    expect((await dialog.boundingBox())!).toMatchObject({ width: 480, height: 380 });
  });

  it('walks the seven settings sections; compact density and font size apply at once', async () => {
    await open();
    await page.getByRole('button', { name: /设置/ }).last().click();
    const dialog = page.getByRole('dialog', { name: '设置' });
    await dialog.waitFor();
    const sections: [string, string][] = [
      ['账号', '授权码失效时，移除账号后重新添加即可。'],
      ['外观', '紧凑模式一屏能看到更多邮件'],
      ['通知', '收到新邮件时弹出桌面系统通知'],
      ['签名', '写新邮件、回复和转发时自动插入，每个账号一份。'],
      ['隐私与安全', '· 邮箱授权码保存在系统密钥环（Secret Service），不写入任何文件。'],
      ['快捷键', '关闭弹窗 / 退出专注阅读'],
      ['关于', 'Tolvard Mail 0.1.0'],
    ];
    for (const [label, text] of sections) {
      await dialog.getByRole('button', { name: label, exact: true }).click();
      await dialog.getByText(text, { exact: true }).waitFor();
    }
    expect(await dialog.getByText(/WebKitGTK 2.*React 19/).count()).toBe(1);

    await dialog.getByRole('button', { name: '外观', exact: true }).click();
    const padBefore = await rows().first().evaluate((el) => getComputedStyle(el).paddingTop);
    await dialog.getByRole('radio', { name: '紧凑' }).click();
    expect(padBefore).toBe('12px');
    expect(await rows().first().evaluate((el) => getComputedStyle(el).paddingTop)).toBe('6px');
    await dialog.getByRole('slider', { name: '字号' }).fill('16');
    await dialog.getByText('当前 16px').waitFor();
    await settle();
    await screenshot(page, 'settings-light');
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog.count()).toBe(0);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tolvard-mail.settings')!));
    expect(stored).toMatchObject({ density: 'compact', fontSize: 16 });

    // A reload keeps the settings.
    await page.reload();
    await rows().first().waitFor();
    expect(await rows().first().evaluate((el) => getComputedStyle(el).paddingTop)).toBe('6px');
  });

  it('dark theme screenshots of the reader and the settings', async () => {
    await open(1280, 800, { colorScheme: 'dark' });
    await page.getByRole('button', { name: /设置/ }).last().click();
    await page.getByRole('button', { name: '外观', exact: true }).click();
    await page.getByRole('radio', { name: '跟随系统' }).click();
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
    await settle();
    await screenshot(page, 'settings-dark');
    await page.keyboard.press('Escape');
    // From "system" on a dark desktop the sidebar's theme button switches to light.
    await page.getByRole('button', { name: '切换到浅色' }).click();
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('tolvard-mail.settings')!).theme)).toBe('light');
    await page.getByRole('button', { name: '切换到深色' }).click();
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('tolvard-mail.settings')!).theme)).toBe('dark');
    await row('年度产品更新公告').dblclick();
    await page.keyboard.press('c');
    await page.getByRole('dialog', { name: '写邮件' }).waitFor();
    await settle();
    await screenshot(page, 'compose-dark');
  });

  it('a narrow window keeps every column at its minimum', async () => {
    await open(700, 600);
    expect((await box('nav')).width).toBe(180);
    expect((await box('section[aria-label="邮件列表"]')).width).toBe(260);
    await page.keyboard.press('Control+b');
    await expect.poll(async () => (await box('nav')).width).toBe(60);
    await settle();
    await screenshot(page, 'narrow-light');
  });

  it('the column splitters resize by pointer and keys, and reset on double-click', async () => {
    await open();
    const grip = page.getByRole('separator', { name: '调整邮件列表宽度' });
    const g = (await grip.boundingBox())!;
    await page.mouse.move(g.x + g.width / 2, g.y + 200);
    await page.mouse.down();
    await page.mouse.move(g.x + g.width / 2 + 100, g.y + 200, { steps: 4 });
    await page.mouse.up();
    expect((await box('section[aria-label="邮件列表"]')).width).toBe(484);
    await grip.focus();
    await page.keyboard.press('ArrowLeft');
    await expect.poll(async () => (await box('section[aria-label="邮件列表"]')).width).toBe(468);
    await grip.dblclick();
    await expect.poll(async () => (await box('section[aria-label="邮件列表"]')).width).toBe(384);
  });

  it('downloading in the preview says it cannot', async () => {
    await open();
    await row('年度产品更新公告').click();
    await page.getByRole('button', { name: /更新说明.docx/ }).click();
    await page.getByText('浏览器预览中无法下载附件').waitFor();
  });
});

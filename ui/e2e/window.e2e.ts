import type { Browser, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { AccountConfig, MailItem } from '../src/lib/records';
import { mailItem, ME, release, script, withFakeShell } from './fakeShell';
import { browserSuite, screenshot } from './harness';

const suite = browserSuite();
let page: Page;

const OTHER: AccountConfig = { ...ME, id: 'li@example.org', name: '李雷', address: 'li@example.org' };

async function open(
  accounts: AccountConfig[],
  folders: Record<string, MailItem[]> = {},
  options: Parameters<Browser['newContext']>[0] = {},
  settings?: Record<string, unknown>,
) {
  page = await suite.open(options, async (p) => {
    if (settings) await p.addInitScript((s) => localStorage.setItem('tolvard-mail.settings', s), JSON.stringify(settings));
    await withFakeShell(p, { accounts, folders });
  });
}

const isDark = () => page.evaluate(() => document.documentElement.classList.contains('dark'));

describe('the window', () => {
  it('removing the last account leaves a clean first start, even with a sync of it under way', async () => {
    await open([ME], { 'me@example.com|inbox': [mailItem(1)] });
    await page.locator('[data-mail-id]').first().waitFor();
    await script(page, 'fetch_folder', { hold: true });
    await page.keyboard.press('F5');
    await page.getByRole('button', { name: /设置/ }).last().click();
    page.on('dialog', (d) => void d.accept());
    await page.getByRole('button', { name: '移除' }).click();
    await page.getByRole('dialog', { name: '添加邮箱账号' }).waitFor();
    // The sync that was under way ends with the text of a vanished account.
    await release(page, 'fetch_folder', '账号不存在');
    await page.waitForTimeout(300);
    expect(await page.getByRole('alert').count()).toBe(0);
    expect(await page.getByRole('dialog', { name: '设置' }).count()).toBe(0);
    expect(await page.getByRole('dialog').count()).toBe(1);
    expect(await page.locator('[data-mail-id]').count()).toBe(0);
  });

  it('an HTML mail frame is as tall as its whole content and never scrolls itself', async () => {
    const html = '<h1>标题</h1>' + '<p>一段正文</p>'.repeat(6) + '<p id="end" style="margin-bottom:40px">完</p>';
    await open([ME], { 'me@example.com|inbox': [mailItem(1, { html })] }, { colorScheme: 'dark' }, { theme: 'dark' });
    await page.locator('[data-mail-id]').first().click();
    const frame = page.locator('iframe[title="邮件正文"]');
    await page.frameLocator('iframe[title="邮件正文"]').locator('#end').waitFor({ state: 'attached' });
    await page.waitForTimeout(200);
    const inside = await frame.evaluate((el: HTMLIFrameElement) => {
      const doc = el.contentDocument!;
      const end = doc.getElementById('end')!;
      return {
        scroll: doc.documentElement.scrollHeight,
        client: doc.documentElement.clientHeight,
        bottom: end.getBoundingClientRect().bottom + 40,
        frame: el.getBoundingClientRect().height,
      };
    });
    expect(inside.scroll).toBeLessThanOrEqual(inside.client);
    expect(inside.frame).toBeGreaterThanOrEqual(inside.bottom);
    expect(inside.frame).toBeLessThan(inside.bottom + 2);
  });

  it('long recipients and sender addresses show in full on hover and wrap in a narrow reader', async () => {
    const to = Array.from({ length: 8 }, (_, i) => `收件人${i} <person${i}@example.com>`).join(', ');
    const cc = 'boss@example.com, team-leads-all@example.com';
    const from = 'a-very-long-sender-address-for-testing@subdomain.example.com';
    await open([ME], { 'me@example.com|inbox': [mailItem(1, { to, cc, from_address: from })] }, { viewport: { width: 960, height: 600 } });
    await page.locator('[data-mail-id]').first().dblclick();
    await page.getByRole('heading', { name: '测试邮件 1' }).waitFor();
    const recipients = page.getByText(/^收件人：/);
    expect(await recipients.getAttribute('title')).toBe(`收件人：${to}　抄送：${cc}`);
    expect(await page.getByText(`<${from}>`).getAttribute('title')).toBe(from);
    // At this width the recipients take several lines instead of an ellipsis.
    const lines = await recipients.evaluate((el) => {
      const style = getComputedStyle(el);
      return { height: el.getBoundingClientRect().height, line: parseFloat(style.lineHeight), overflow: style.textOverflow };
    });
    expect(lines.overflow).not.toBe('ellipsis');
    expect(lines.height).toBeGreaterThan(lines.line * 1.5);
    await screenshot(page, 'reader-long-recipients');
  });

  it.each([false, true])('at the minimum window size with two accounts the sidebar (collapsed: %s) scrolls down to 已删除', async (collapsed) => {
    await open([ME, OTHER], {}, { viewport: { width: 960, height: 600 } }, { sidebarCollapsed: collapsed });
    const trash = page.getByRole('button', { name: /^已删除/ });
    await trash.waitFor();
    // Nothing is squeezed to make room: the list scrolls instead.
    const heights = await page.locator('nav button').evaluateAll((all) => all.map((b) => b.getBoundingClientRect().height));
    expect(Math.min(...heights)).toBeGreaterThanOrEqual(36);
    await trash.scrollIntoViewIfNeeded();
    const box = (await trash.boundingBox())!;
    const footer = (await page.getByRole('button', { name: '设置', exact: true }).boundingBox())!;
    expect(box.y + box.height).toBeLessThanOrEqual(footer.y);
    await trash.click({ timeout: 5000 });
    await page.getByText('已删除里没有邮件').waitFor();
  });

  it('with 跟随系统 on a dark desktop the theme button offers light and a click switches visibly', async () => {
    await open([ME], {}, { colorScheme: 'dark' }, { theme: 'system' });
    await page.locator('nav').waitFor();
    expect(await isDark()).toBe(true);
    await page.getByRole('button', { name: '切换到浅色' }).click();
    expect(await isDark()).toBe(false);
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('tolvard-mail.settings')!).theme)).toBe('light');
    await page.getByRole('button', { name: '切换到深色' }).click();
    expect(await isDark()).toBe(true);
  });

  it('with 跟随系统 on a light desktop the theme button offers dark', async () => {
    await open([ME], {}, { colorScheme: 'light' }, { theme: 'system' });
    await page.getByRole('button', { name: '切换到深色' }).click();
    expect(await isDark()).toBe(true);
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('tolvard-mail.settings')!).theme)).toBe('dark');
  });

  it('the empty folder shows the 📭 emoji in colour, not as a box', async () => {
    await open([ME]);
    await page.getByText('收件箱空空如也').waitFor();
    // Drawn with the page's fonts: a colour emoji has pixels of colour, a
    // missing glyph only black ones.
    const coloured = await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 64;
      const g = canvas.getContext('2d')!;
      g.font = `48px ${getComputedStyle(document.body).fontFamily}`;
      g.textBaseline = 'top';
      g.fillStyle = '#000';
      g.fillText('📭', 4, 4);
      const { data } = g.getImageData(0, 0, 64, 64);
      let n = 0;
      for (let i = 0; i < data.length; i += 4) {
        const [r, gr, b, a] = [data[i], data[i + 1], data[i + 2], data[i + 3]];
        if (a > 0 && Math.max(r, gr, b) - Math.min(r, gr, b) > 40) n++;
      }
      return n;
    });
    expect(coloured).toBeGreaterThan(50);
  });
});

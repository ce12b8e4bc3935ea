import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { launchBrowser, screenshot, servePage, type Served } from './harness';

let browser: Browser;
let site: Served;
let page: Page;

beforeAll(async () => {
  [browser, site] = await Promise.all([launchBrowser(), servePage()]);
});
afterAll(async () => {
  await browser?.close();
  await site?.close();
});
beforeEach(async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'zh-CN' });
  page = await context.newPage();
  await page.goto(site.url);
  await page.getByText('年度产品更新公告').first().waitFor();
});

const row = (subject: string) => page.locator('[data-mail-id]').filter({ hasText: subject });

describe('preview', () => {
  it('shows the demo mailbox in light and dark', async () => {
    await expect.poll(() => page.locator('[data-mail-id]').count()).toBe(5);
    expect(await page.getByRole('button', { name: /^收件箱/ }).textContent()).toContain('3');
    await row('年度产品更新公告').click();
    await page.getByRole('heading', { name: '年度产品更新公告' }).waitFor();
    await screenshot(page, 'mailbox-light');
    await page.getByRole('button', { name: '切换到深色' }).click();
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
    await screenshot(page, 'mailbox-dark');
  });
});

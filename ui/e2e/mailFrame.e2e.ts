import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { calls, mailItem, ME, withFakeShell } from './fakeShell';
import { browserSuite, countingServer, screenshot } from './harness';

const suite = browserSuite();
let counter: Awaited<ReturnType<typeof countingServer>>;
let page: Page;

beforeAll(async () => {
  counter = await countingServer();
});
afterAll(async () => {
  await counter?.close();
});
afterEach(() => {
  counter.paths.length = 0;
});

async function showHtml(html: string) {
  page = await suite.open({}, (p) =>
    withFakeShell(p, { accounts: [ME], folders: { 'me@example.com|inbox': [mailItem(1, { html, subject: 'HTML 邮件' })] } }),
  );
  await page.locator('[data-mail-id]').first().click();
  const frame = page.frameLocator('iframe[title="邮件正文"]');
  await frame.locator('#end').waitFor({ state: 'attached' });
  return frame;
}

describe('the mail body frame', () => {
  it('runs no script, form, refresh or frame of the mail, and never reaches the bridge', async () => {
    const c = counter.url;
    const hostile = [
      `<script>parent.__TOLVARD_BRIDGE__.invoke('hacked',{});top.__hacked=1</script>`,
      `<img src="data:image/png;base64,xx" onerror="parent.__TOLVARD_BRIDGE__.invoke('hacked',{})">`,
      `<svg onload="top.__hacked=2"><circle r="1"/></svg>`,
      `<form action="${c}/form" method="get"><input name="q" value="1"><button id="go" autofocus>提交</button></form>`,
      `<meta http-equiv="refresh" content="0;url=${c}/refresh">`,
      `<iframe src="${c}/iframe"></iframe>`,
      `<a id="js" href="javascript:top.__hacked=3">链接</a>`,
      `<a id="web" href="${c}/link">网页</a>`,
      `<p id="end">正文结束</p>`,
    ].join('');
    const frame = await showHtml(hostile);
    await frame.locator('#go').click({ force: true }).catch(() => {});
    await frame.locator('#js').click({ force: true }).catch(() => {});
    await frame.locator('#web').click({ force: true }).catch(() => {});
    await page.waitForTimeout(1500);
    expect(await page.evaluate(() => (window as unknown as { __hacked?: number }).__hacked)).toBeUndefined();
    expect((await calls(page)).map((x) => x.command)).not.toContain('hacked');
    expect(counter.paths).toEqual([]);
    // The frame still shows the mail: nothing navigated it away.
    expect(await frame.locator('#end').textContent()).toBe('正文结束');
    const sandbox = await page.locator('iframe[title="邮件正文"]').getAttribute('sandbox');
    expect(sandbox).toBe('allow-same-origin');
  });

  it('loads nothing remote until the user allows images, then shows them', async () => {
    const c = counter.url;
    const body = [
      `<img id="pic" src="${c}/img.png" width="40" height="40">`,
      `<img srcset="${c}/srcset.png 1x">`,
      `<input type="image" src="${c}/input.png">`,
      `<video poster="${c}/poster.png"></video>`,
      `<table background="${c}/background.png"><tr><td>表格</td></tr></table>`,
      `<div style="background-image:url(${c}/css.png);height:20px">背景</div>`,
      `<style>@import url(${c}/import.css);</style>`,
      `<link rel="stylesheet" href="${c}/link.css">`,
      `<svg width="10" height="10"><image href="${c}/svg.png" width="10" height="10"/></svg>`,
      `<meta http-equiv="refresh" content="0;url=${c}/refresh">`,
      `<p>看看这张图片</p>`.repeat(20),
      `<p id="end">完</p>`,
    ].join('');
    const frame = await showHtml(body);
    await page.getByText('为保护隐私，已拦截邮件中的远程图片').waitFor();
    await page.waitForTimeout(1500);
    expect(counter.paths).toEqual([]);
    const height = (await page.locator('iframe[title="邮件正文"]').boundingBox())!.height;
    expect(height).toBeGreaterThan(400);
    await screenshot(page, 'remote-blocked-light');

    await page.getByRole('button', { name: '加载图片' }).click();
    await expect.poll(() => counter.paths.includes('/img.png')).toBe(true);
    await frame.locator('#pic').evaluate((img: HTMLImageElement) => img.decode());
    expect(await page.getByText('为保护隐私，已拦截邮件中的远程图片').count()).toBe(0);
    // Style sheets and refreshes stay blocked even then.
    expect(counter.paths.filter((p) => /\.css$|refresh/.test(p))).toEqual([]);
  });
});

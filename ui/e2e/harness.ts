import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync } from 'node:fs';
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll } from 'vitest';

export const DIST = resolve(process.env.TOLVARD_UI_DIST ?? join(__dirname, '..', 'dist'));
export const ARTEFACTS = resolve(process.env.TOLVARD_UI_ARTEFACTS ?? join(__dirname, '..', 'test-artefacts'));

const MIME: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

export interface Served {
  url: string;
  close(): Promise<void>;
}

type Handler = (req: IncomingMessage, res: ServerResponse) => boolean;

function listen(server: Server): Promise<string> {
  return new Promise((ok) =>
    server.listen(0, '127.0.0.1', () => ok(`http://127.0.0.1:${(server.address() as AddressInfo).port}`)),
  );
}

const closer = (server: Server) => () =>
  new Promise<void>((ok) => {
    server.closeAllConnections();
    server.close(() => ok());
  });

/** Serves the built page from the root of its own origin, as the hosts do; no bridge script. */
export async function servePage(extra?: Handler): Promise<Served> {
  if (!existsSync(join(DIST, 'index.html'))) throw new Error(`the built page is missing in ${DIST}`);
  const server = createServer((req, res) => {
    if (extra?.(req, res)) return;
    const path = new URL(req.url ?? '/', 'http://x').pathname;
    const file = normalize(join(DIST, path === '/' ? 'index.html' : path));
    if (!file.startsWith(DIST) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': MIME[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  return { url: await listen(server), close: closer(server) };
}

/** A server that only counts the requests it gets. */
export async function countingServer(): Promise<Served & { count(): number; paths: string[] }> {
  const paths: string[] = [];
  const png = Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
    'base64',
  );
  const server = createServer((req, res) => {
    paths.push(req.url ?? '');
    if (process.env.DEBUG_COUNT) console.log('REQ', req.url, req.headers.referer, req.headers['sec-fetch-dest']);
    res.writeHead(200, { 'content-type': 'image/png', 'cache-control': 'no-store' });
    res.end(png);
  });
  return { url: await listen(server), close: closer(server), count: () => paths.length, paths };
}

function chromiumPath(): string {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

export async function launchBrowser(): Promise<Browser> {
  const args = ['--disable-gpu', '--disable-dev-shm-usage', '--font-render-hinting=none'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), args, headless: true });
}

export async function screenshot(page: Page, name: string): Promise<void> {
  mkdirSync(ARTEFACTS, { recursive: true });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.screenshot({ path: join(ARTEFACTS, `${name}.png`) });
}

/**
 * One browser and the served page for a test file; each test opens its own
 * context through `open`, closed after the test.
 */
export function browserSuite() {
  const suite = { browser: undefined as unknown as Browser, site: undefined as unknown as Served, page: undefined as unknown as Page };
  beforeAll(async () => {
    [suite.browser, suite.site] = await Promise.all([launchBrowser(), servePage()]);
  });
  afterAll(async () => {
    await suite.browser?.close();
    await suite.site?.close();
  });
  afterEach(async () => {
    await suite.page?.context().close();
  });
  return {
    get site() {
      return suite.site;
    },
    async open(options: Parameters<Browser['newContext']>[0] = {}, before?: (page: Page) => Promise<void>): Promise<Page> {
      const context = await suite.browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'zh-CN', ...options });
      suite.page = await context.newPage();
      await before?.(suite.page);
      await suite.page.goto(suite.site.url);
      return suite.page;
    },
  };
}

// What the browser test and the browser benchmark share: the site served on 127.0.0.1, Debian's
// chromium through playwright-core (never a browser of its own), the game's event trace read from
// the page's console, and touches sent as a tablet sends them.
import { chromium } from 'playwright-core';
import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.txt': 'text/plain',
  '.webmanifest': 'application/manifest+json',
};

// A static server for `dir` on 127.0.0.1 at a free port. close() stops it, connections and all:
// the network is gone for the page.
export async function serveSite(dir) {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    let file = join(dir, path);
    try {
      if (path.includes('..')) throw new Error('outside');
      if (statSync(file).isDirectory()) file = join(file, 'index.html');
      const body = readFileSync(file);
      res.writeHead(200, { 'content-type': TYPES[extname(file)] || 'application/octet-stream',
                           'cache-control': 'no-cache' });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((ok) => { server.close(ok); server.closeAllConnections(); }),
  };
}

// The chromium on PATH, headless, with touch and a fresh profile. `viewport` is CSS pixels.
export async function openBrowser(viewport = { width: 960, height: 720 }) {
  const found = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).stdout.trim();
  if (!found) throw new Error('no chromium on PATH: run scripts/install-deps web');
  const profile = mkdtempSync(join(tmpdir(), 'minimart-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: found, args, hasTouch: true, viewport, deviceScaleFactor: 1,
  });
  const close = async () => { await context.close(); rmSync(profile, { recursive: true, force: true }); };
  return { context, close };
}

// A page of the game, its trace events collected from the console and its errors kept.
export async function openGame(context) {
  const page = context.pages()[0] || await context.newPage();
  const game = { page, events: [], errors: [], requests: [], cdp: await context.newCDPSession(page) };
  page.on('console', (m) => {
    const text = m.text();
    if (text.startsWith('{"t":')) {
      try { game.events.push(JSON.parse(text)); } catch { /* a cut line is not an event */ }
    }
  });
  page.on('pageerror', (e) => game.errors.push(String(e)));
  page.on('request', (r) => game.requests.push(r.url()));
  return game;
}

// Loads the site (the trace on, a fixed seed, a first scene if given) and waits until the start
// picture can be tapped.
export async function load(game, url, startScene = '') {
  game.events.length = 0;
  await game.page.goto(url + '?trace&seed=1' + (startScene ? '&start=' + startScene : ''));
  await game.page.waitForFunction(() => document.body.classList.contains('ready'), null,
    { timeout: 30000 });
}

// Waits for the first event from index `from` on that `match` accepts; returns its index.
export async function waitEvent(game, match, what, timeoutMs = 15000, from = 0) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const i = game.events.findIndex((e, k) => k >= from && match(e));
    if (i >= 0) return i;
    if (Date.now() > end) throw new Error(`no ${what} within ${timeoutMs} ms`);
    await new Promise((ok) => setTimeout(ok, 20));
  }
}

export const waitReady = (game, scene, timeoutMs) =>
  waitEvent(game, (e) => e.ev === 'ready' && e.scene === scene, `ready ${scene}`, timeoutMs);

// Where the 960 x 640 picture sits in the page: the bars of a window that is not 3:2.
export async function pictureRect(page) {
  const { w, h } = await page.evaluate(() => ({ w: innerWidth, h: innerHeight }));
  const s = Math.min(w / 960, h / 640);
  return { x: (w - 960 * s) / 2, y: (h - 640 * s) / 2, width: 960 * s, height: 640 * s, s };
}

// A design point (origin bottom-left) as a page point.
export function toPage(rect, x, y) {
  return { x: rect.x + x * rect.s, y: rect.y + (640 - y) * rect.s };
}

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

async function touch(game, type, points) {
  await game.cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i })),
  });
}

// A tap at a page point: down, one frame, up.
export async function tapAt(game, p) {
  await touch(game, 'touchStart', [p]);
  await sleep(40);
  await touch(game, 'touchEnd', []);
}

// A drag through page points, one a game frame (1/30 s).
export async function dragThrough(game, points) {
  await touch(game, 'touchStart', [points[0]]);
  for (const p of points.slice(1)) {
    await sleep(34);
    await touch(game, 'touchMove', [p]);
  }
  await sleep(34);
  await touch(game, 'touchEnd', []);
}

// The game frames run so far (the trace's clock: an event of frame n has t = n / 30).
export function framesRun(page) {
  return page.evaluate(() => {
    const p = Module._malloc(24);
    Module._minimart_frame_times(p);
    const n = Module.HEAPF64[p / 8];
    Module._free(p);
    return n;
  });
}

// The touches of a headless trace, each gesture from its `began` to its `ended` with the frame of
// its `began`, in design units.
export function gesturesOf(events) {
  const gestures = [];
  for (const e of events.filter((e) => e.ev === 'touch')) {
    if (e.phase === 'began') gestures.push({ frame: Math.round(e.t * 30), points: [] });
    gestures[gestures.length - 1].points.push({ x: e.x, y: e.y });
  }
  return gestures;
}

// Plays gestures in the page at the frames they had headless: each is sent once the frame before
// its own has run, so that it lands in the same frame. `toPoint` turns design into page points.
export async function replay(game, gestures, toPoint) {
  for (const g of gestures) {
    while (await framesRun(game.page) < g.frame - 1) await sleep(5);
    const points = g.points.map((p) => toPoint(p));
    if (points.length <= 2) await tapAt(game, points[0]); else await dragThrough(game, points);
  }
}

// The start picture's play symbol: the tap that starts the sound and the game.
export async function start(game) {
  const { width, height } = game.page.viewportSize();
  await tapAt(game, { x: width / 2, y: height / 2 });
}

// The browser build's figures (docs/performance.md), in Debian's chromium, headless, on
// 127.0.0.1, the site from make web:
//   - site: every file's size as sent, and gzip-compressed (level 9) as a server would send it;
//   - start: the first picture after the page loads (first contentful paint: the start picture),
//     the page ready for the first tap, and the tap to the game's first frame;
//   - tap: which game frame handles a tap, counted from the touch reaching the page, over 20 taps;
//   - frames: a frame's update and render (performance.now in the page) in four scenes, each
//     measured over 3 s after it has settled; bench_scenes gives the desktop's for the same scenes;
//   - memory: the heap in use and the wasm memory before and after MONKEY_SECONDS (default 120)
//     of random taps and drags over the picture (links out are kept in the page), then on the
//     title after each of ROUNDS (default 10) rounds of the same journey.
//
//   make web && node bench/web_bench.mjs build/web          (make bench-web does both)
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';
import {
  dragThrough, load, openBrowser, openGame, pictureRect, serveSite, start, tapAt, toPage,
  waitEvent, waitReady,
} from '../tests/web/lib.mjs';

const siteDir = process.argv[2] || 'build/web';
const monkeySeconds = Number(process.env.MONKEY_SECONDS || 120);
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// ---- site size ----
function files(dir) {
  return readdirSync(dir).flatMap((n) => {
    const p = join(dir, n);
    return statSync(p).isDirectory() ? files(p) : [p];
  });
}
let raw = 0;
let gz = 0;
for (const f of files(siteDir)) {
  const bytes = readFileSync(f);
  const z = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gz += z;
  if (bytes.length > 100000) {
    console.log(`site  ${relative(siteDir, f)}: ${(bytes.length / 1e6).toFixed(2)} MB, gzip ${(z / 1e6).toFixed(2)} MB`);
  }
}
console.log(`site  all files: ${(raw / 1e6).toFixed(2)} MB, gzip ${(gz / 1e6).toFixed(2)} MB (goal: under 8 MB)`);

const site = await serveSite(siteDir);
const browser = await openBrowser();
await browser.context.addInitScript(() => { window.open = () => null; });
const game = await openGame(browser.context);
const page = game.page;
const frameTimes = () => page.evaluate(() => {
  const p = Module._malloc(24);
  Module._minimart_frame_times(p);
  const v = Array.from(new Float64Array(Module.HEAPF64.buffer, p, 3));
  Module._free(p);
  return { count: v[0], totalMs: v[1], maxMs: v[2] };
});

// ---- start ----
// The first visit fills the service worker's cache; the figures are of a second, ordinary load.
await load(game, site.url);
await page.evaluate(() => navigator.serviceWorker.ready);
for (const visit of ['first visit (network)', 'later visit (service worker)']) {
  if (visit.startsWith('later')) await load(game, site.url);
  const t = await page.evaluate(() => ({
    fcp: performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
    ready: performance.now(),
  }));
  await start(game);
  const firstFrame = await page.evaluate(() => new Promise((ok) => {
    const look = () => {
      const p = Module._malloc(24);
      Module._minimart_frame_times(p);
      const n = Module.HEAPF64[p / 8];
      Module._free(p);
      if (n >= 1) ok(performance.now() - Module.launchedAt); else requestAnimationFrame(look);
    };
    look();
  }));
  await waitReady(game, 'MainMenu');
  console.log(`start ${visit}: first picture ${t.fcp?.toFixed(0)} ms after navigation (goal: under 1500),` +
    ` ready for the tap by ${t.ready.toFixed(0)} ms; tap to the game's first frame ${firstFrame.toFixed(0)} ms`);
  if (visit.startsWith('first')) await sleep(500);
}

// ---- tap latency ----
// Both moments are taken in the page: the touch reaching the page (a listener before the game's)
// and the game tracing it (its console line), each with the count of game frames run by then.
await page.evaluate(() => {
  const frames = () => {
    const p = Module._malloc(24);
    Module._minimart_frame_times(p);
    const n = Module.HEAPF64[p / 8];
    Module._free(p);
    return n;
  };
  window.tapLog = [];
  window.addEventListener('touchstart', () => {
    window.tapLog.push({ sent: performance.now(), sentFrames: frames() });
  }, { capture: true });
  const log = console.log;
  console.log = (...args) => {
    const last = window.tapLog[window.tapLog.length - 1];
    if (last && !last.seen && String(args[0]).includes('"ev":"touch","id"') &&
        String(args[0]).includes('"began"')) {
      last.seen = performance.now();
      last.seenFrames = frames();  // the frames before the one running now
    }
    log.apply(console, args);
  };
});
await sleep(2000);
const rect = await pictureRect(page);
const spot = toPage(rect, 480, 320);  // the shop's window: nothing to press there
for (let i = 0; i < 20; i++) {
  await tapAt(game, spot);
  await sleep(150 + 7 * i);  // taps at every phase of the frame
}
const taps = await page.evaluate(() => window.tapLog);
const counts = {};
let worstMs = 0;
for (const t of taps) {
  const k = t.seen ? t.seenFrames - t.sentFrames + 1 : 'lost';
  counts[k] = (counts[k] || 0) + 1;
  if (t.seen) worstMs = Math.max(worstMs, t.seen - t.sent);
}
console.log(`tap   which game frame after the touch handles it: ${JSON.stringify(counts)}` +
  ` (1: the next frame), at most ${worstMs.toFixed(1)} ms after the touch reached the page`);

// ---- frames in four scenes ----
const design = (x, y) => toPage(rect, x, y);
async function measure(scene) {
  await sleep(1500);
  await page.evaluate(() => Module._minimart_frame_times_reset());
  await sleep(3000);
  const f = await frameTimes();
  console.log(`frame ${scene}: ${(f.totalMs / f.count).toFixed(2)} ms a frame on average over ${f.count}` +
    ` frames, longest ${f.maxMs.toFixed(2)} ms`);
}
await measure('MainMenu');
await tapAt(game, design(480, 150));
await waitReady(game, 'GamePlayScenceSelection');
await measure('GamePlayScenceSelection');
await tapAt(game, design(240, 320));
await waitReady(game, 'GamePlayScenceSelectionSecond');
await measure('GamePlayScenceSelectionSecond');
await tapAt(game, design(165, 440));
await waitReady(game, 'GamePlaySceneGroceryShopping');
await measure('GamePlaySceneGroceryShopping');

// ---- memory over a monkey run ----
// The heap in use depends on the scene (its decoded pictures): it is compared scene by scene, the
// first sample taken in a scene against the last one.
const memory = () => page.evaluate(() => ({ inUse: Module._minimart_heap_in_use(), wasm: Module.HEAP8.length }));
const m0 = await memory();
let seed = 1;
const random = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
const end = Date.now() + monkeySeconds * 1000;
let inputs = 0;
const byScene = new Map();
while (Date.now() < end) {
  const p = design(random() * 960, random() * 640);
  if (random() < 0.7) {
    await tapAt(game, p);
  } else {
    await dragThrough(game, [p, design(random() * 960, random() * 640), design(random() * 960, random() * 640)]);
  }
  inputs++;
  if (inputs % 10 === 0) {
    const scene = game.events.findLast((e) => e.ev === 'ready')?.scene;
    const m = await memory();
    const seen = byScene.get(scene) || { first: m.inUse, last: m.inUse, samples: 0 };
    seen.last = m.inUse;
    seen.samples++;
    byScene.set(scene, seen);
  }
  await sleep(60);
}
await sleep(2000);
const m1 = await memory();
const scenes = new Set(game.events.filter((e) => e.ev === 'enter').map((e) => e.scene));
console.log(`heap  ${inputs} random inputs over ${monkeySeconds} s through ${scenes.size} scenes:` +
  ` wasm memory ${(m0.wasm / 1e6).toFixed(0)} MB before, ${(m1.wasm / 1e6).toFixed(0)} MB after;` +
  ` in use ${(m0.inUse / 1e6).toFixed(1)} MB before, ${(m1.inUse / 1e6).toFixed(1)} MB after`);
for (const [scene, m] of byScene) {
  if (m.samples < 2) continue;
  console.log(`heap  ${scene}: in use ${(m.first / 1e6).toFixed(2)} MB at the first of ${m.samples}` +
    ` samples, ${(m.last / 1e6).toFixed(2)} MB at the last`);
}
// ---- memory over rounds of the same journey ----
// Title, a girl, the boards, the grocery shop, home, home: the heap in use back on the title after
// each round (the same scenes each time, so what stays is what a round leaves behind).
await load(game, site.url);
await start(game);
await waitReady(game, 'MainMenu');
const rounds = Number(process.env.ROUNDS || 10);
const atTitle = [];
const step = async (x, y, scene, settle) => {
  const from = game.events.length;
  await tapAt(game, design(x, y));
  await waitEvent(game, (e) => e.ev === 'ready' && e.scene === scene, `ready ${scene}`, 15000, from);
  await sleep(settle);
};
await sleep(1000);
for (let r = 0; r < rounds; r++) {
  await step(480, 150, 'GamePlayScenceSelection', 2700);
  await step(225, 320, 'GamePlayScenceSelectionSecond', 1200);
  await step(165, 440, 'GamePlaySceneGroceryShopping', 1200);
  await step(75, 75, 'GamePlayScenceSelectionSecond', 3200);
  await step(180, 50, 'MainMenu', 1200);
  atTitle.push((await memory()).inUse);
}
const mb = (b) => (b / 1e6).toFixed(2);
console.log(`heap  ${rounds} rounds of title, girl, boards, shop, home, home: in use on the title` +
  ` ${atTitle.map(mb).join(', ')} MB; wasm memory ${((await memory()).wasm / 1e6).toFixed(0)} MB`);
console.log(`page errors: ${game.errors.length ? game.errors.join('; ') : 'none'}`);
await browser.close();
await site.close();

// The browser test of the web build (make test-web): the site from `make web`, served on
// 127.0.0.1, in Debian's chromium, headless, touch enabled, a tablet-sized window (960 x 720, so
// the 3:2 picture has bars above and below).
//
//   node tests/web/site_test.mjs SITE_DIR HEADLESS_MINIMART OUT_DIR
//
// 1. The journey of tests/web/journey.txt played headless first, for its touch points (from the
//    trace: the same engine and layouts put the buttons at the same places) and its screenshots.
// 2. The same touches in the page, through the bars: the title appears; play, a girl, a board lead
//    to the grocery shop; a drag there drops the item into the cart. At each screenshot of the
//    script the page's picture is compared with the headless one.
//    Turned to portrait on the girls, the picture keeps its shape and a girl is tapped through the
//    new bars.
// 3. The sound switched off on the title survives a reload (IndexedDB).
// 4. With the server gone, a reload starts the game again (the service worker's copy).
// 5. Two fingers are two touches; Escape and the browser's Back are the game's Back key; the tab
//    hidden is the background and shown again the foreground.
// 6. The cake decorated and saved as docs/demo/cake.txt does it (its touches at the same frames):
//    the camera offers the picture as a download, and the picture is kept across a reload.
// Also: the manifest and its icons; the offline copy named after this build; on the way no page
// error and no request to anywhere but the site itself.
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  dragThrough, gesturesOf, load, openBrowser, openGame, pictureRect, replay, serveSite, start,
  tapAt, toPage, waitEvent, waitReady,
} from './lib.mjs';

const [siteDir, headlessBin, outDir] = process.argv.slice(2);
if (!siteDir || !headlessBin || !outDir) {
  console.error('usage: site_test.mjs SITE_DIR HEADLESS_MINIMART OUT_DIR');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
}

// ---- 1. the journey headless: touch points and screenshots ----
const headlessDir = join(outDir, 'headless');
mkdirSync(join(headlessDir, 'data'), { recursive: true });
const run = spawnSync(headlessBin, ['--script', join(here, 'journey.txt'), '--seed', '1',
  '--trace', join(headlessDir, 'trace.jsonl'), '--shots', headlessDir,
  '--data-dir', join(headlessDir, 'data')], { encoding: 'utf8' });
if (run.status !== 0) {
  console.error(`the headless journey failed (status ${run.status}): ${run.stderr}`);
  process.exit(1);
}
const trace = readFileSync(join(headlessDir, 'trace.jsonl'), 'utf8').trim().split('\n')
  .map((l) => JSON.parse(l));
const gestures = gesturesOf(trace).map((g) => g.points);
if (gestures.length !== 4) {
  console.error(`the journey has ${gestures.length} gestures, the test knows 4`);
  process.exit(1);
}
const [playTap, girlTap, boardTap, itemDrag] = gestures;

// ---- the manifest: what a tablet needs to put the site on its home screen ----
const manifest = JSON.parse(readFileSync(join(siteDir, 'manifest.webmanifest'), 'utf8'));
const icons = manifest.icons.filter((i) => {
  const png = readFileSync(join(siteDir, i.src));
  const [w, h] = i.sizes.split('x').map(Number);
  return png.readUInt32BE(16) === w && png.readUInt32BE(20) === h;
});
check(manifest.name === 'Minimart' && manifest.display === 'fullscreen' &&
  manifest.orientation === 'landscape' && /^#[0-9a-f]{6}$/i.test(manifest.theme_color) &&
  icons.length === manifest.icons.length && icons.some((i) => i.sizes === '512x512'),
  `the manifest names the game, full screen, landscape, a theme colour and ${icons.length} icons of their sizes`);

// ---- 2. the same in the page ----
const site = await serveSite(siteDir);
const browser = await openBrowser();
const game = await openGame(browser.context);
const browserDir = join(outDir, 'browser');
mkdirSync(browserDir, { recursive: true });

// The page's picture (the canvas inside its bars) against the headless screenshot, both at half
// size (a turned tablet's picture is smaller than the headless one): the mean difference over all
// channels and the share of pixels that differ by more than a quarter.
async function comparePicture(name, savedAs = name) {
  const rect = await pictureRect(game.page);
  const shot = await game.page.screenshot({
    clip: { x: rect.x, y: rect.y, width: rect.width, height: rect.height },
  });
  writeFileSync(join(browserDir, savedAs), shot);
  const headless = readFileSync(join(headlessDir, name));
  // Worked out in the game's page: a second page would hide it, and hidden it is in the background.
  const d = await game.page.evaluate(async ([a, b]) => {
    const pixels = async (b64) => {
      const bitmap = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
      const c = new OffscreenCanvas(480, 320);
      const g = c.getContext('2d');
      g.drawImage(bitmap, 0, 0, 480, 320);
      return g.getImageData(0, 0, 480, 320).data;
    };
    const [pa, pb] = [await pixels(a), await pixels(b)];
    let sum = 0;
    let far = 0;
    for (let i = 0; i < pa.length; i += 4) {
      let worst = 0;
      for (let k = 0; k < 3; k++) {
        const diff = Math.abs(pa[i + k] - pb[i + k]);
        sum += diff;
        worst = Math.max(worst, diff);
      }
      if (worst > 64) far++;
    }
    return { mean: sum / (pa.length / 4 * 3), far: far / (pa.length / 4) };
  }, [shot.toString('base64'), headless.toString('base64')]);
  check(d.mean < 4 && d.far < 0.025,
    `${savedAs}: the page's picture matches the headless one (mean difference ${d.mean.toFixed(2)}` +
    ` of 255, ${(d.far * 100).toFixed(2)} % of pixels far off)`);
}

// The page told that the tab is hidden or shown again, as a browser tells it (headless chromium
// never hides a tab itself). Hidden, the game is in the background: no frame is drawn.
const visibility = (hidden) => {
  Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
  Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible',
    configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
};
async function setHidden(hidden) {
  return game.page.evaluate(async ([h, tell]) => {
    (0, eval)(tell)(h);
    await new Promise((ok) => setTimeout(ok, 300));
    return Module.SDL2.audioContext.state;
  }, [hidden, visibility.toString()]);
}

// Holds the picture still once the game has run `seconds` of frames after the `ready` of `scene`
// (the headless script's `wait` after its `ready`; the trace's clock is the game's frames): the
// page is hidden in the animation frame that sees the count reached. `go()` lets it run on.
async function holdAt(scene, seconds) {
  const ready = game.events.findLast((e) => e.ev === 'ready' && e.scene === scene);
  const target = Math.round(ready.t * 30) + Math.round(seconds * 30);
  await game.page.waitForFunction(([n, tell]) => {
    const p = Module._malloc(24);
    Module._minimart_frame_times(p);
    const count = Module.HEAPF64[p / 8];
    Module._free(p);
    if (count < n) return false;
    (0, eval)(tell)(true);
    return true;
  }, [target, visibility.toString()], { timeout: 15000, polling: 'raf' });
}
const go = () => setHidden(false);

const design = async (points) => {
  const rect = await pictureRect(game.page);
  return points.map((p) => toPage(rect, p.x, p.y));
};

try {
  await load(game, site.url);
  await start(game);
  await waitReady(game, 'MainMenu');
  check(true, 'the title appears after the first tap');
  check(game.events.some((e) => e.ev === 'music' && e.path === 'bg.mp3'),
    'the title starts its music');
  await holdAt('MainMenu', 3);
  await comparePicture('title.png');
  await go();

  await tapAt(game, (await design(playTap))[0]);
  await waitReady(game, 'GamePlayScenceSelection');
  // The tablet turned: the picture keeps its shape, and the girl is tapped through the new bars.
  await sleep(1000);
  await game.page.setViewportSize({ width: 720, height: 960 });
  await holdAt('GamePlayScenceSelection', 2.5);
  await comparePicture('girls.png', 'girls-portrait.png');
  await go();

  await tapAt(game, (await design(girlTap))[0]);
  await waitReady(game, 'GamePlayScenceSelectionSecond');
  check(true, 'turned to portrait, a girl tapped through the bars is chosen');
  await game.page.setViewportSize({ width: 960, height: 720 });
  await holdAt('GamePlayScenceSelectionSecond', 3);
  await comparePicture('boards.png');
  await go();

  await tapAt(game, (await design(boardTap))[0]);
  await waitReady(game, 'GamePlaySceneGroceryShopping');
  check(true, 'play, a girl and a board lead to the grocery shop');
  await holdAt('GamePlaySceneGroceryShopping', 2.1);
  await go();
  const dropped = game.events.length;
  await dragThrough(game, await design(itemDrag));
  await waitEvent(game, (e) => e.ev === 'effect' && e.path.startsWith('sounds/accessory-sound/drag-items'),
    'the sound of an item dropped into the cart', 5000, dropped);
  check(true, 'a drag in the shop drops the item into the cart');
  await sleep(1000);
  await comparePicture('shop.png');

  // ---- 3. the sound choice survives a reload ----
  await load(game, site.url);
  await start(game);
  await waitReady(game, 'MainMenu');
  await sleep(1000);
  const soundButton = (await design([{ x: 50, y: 70 }]))[0];
  const before = await game.page.evaluate(() => Module.persisted || 0);
  await tapAt(game, soundButton);
  await waitEvent(game, (e) => e.ev === 'store' && e.key === 'soundState' && e.value === false,
    'the sound switched off');
  await game.page.waitForFunction((n) => (Module.persisted || 0) > n && Module.persistIdle(),
    before, { timeout: 5000 });
  await load(game, site.url);
  await start(game);
  await waitReady(game, 'MainMenu');
  const volume = game.events.find((e) => e.ev === 'music_volume');
  check(volume && volume.volume === 0 && !game.events.some((e) => e.ev === 'music'),
    'the sound switched off stays off after a reload');

  // ---- 4. offline ----
  await game.page.evaluate(() => navigator.serviceWorker.ready);
  check(await game.page.evaluate(() => !!navigator.serviceWorker.controller),
    'the service worker controls the page after one visit');
  const version = readFileSync(join(siteDir, 'version.txt'), 'utf8').trim();
  const cacheNames = await game.page.evaluate(() => caches.keys());
  check(cacheNames.length === 1 && cacheNames[0] === 'minimart-' + version,
    `the offline copy is this build's (${cacheNames.join(', ')})`);
  await site.close();
  await load(game, site.url);
  await start(game);
  await waitReady(game, 'MainMenu');
  check(true, 'with the server gone, a reload starts the game again');

  // ---- 5. several fingers, the Back key, the tab hidden ----
  const fingers = game.events.length;
  const [a, b] = await design([{ x: 400, y: 330 }, { x: 600, y: 330 }]);
  await game.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart',
    touchPoints: [{ x: a.x, y: a.y, id: 1 }, { x: b.x, y: b.y, id: 2 }] });
  await sleep(100);
  await game.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await sleep(200);
  const ids = new Set(game.events.slice(fingers)
    .filter((e) => e.ev === 'touch' && e.phase === 'began').map((e) => e.id));
  check(ids.size === 2, `two fingers are two touches (ids ${[...ids].join(', ')})`);

  const keys = () => game.events.filter((e) => e.ev === 'key' && e.key === 'back').length;
  await game.page.keyboard.press('Escape');
  await waitEvent(game, (e) => e.ev === 'key' && e.key === 'back', 'Escape as the Back key');
  await sleep(500);
  const url = game.page.url();
  await game.page.goBack({ timeout: 2000 }).catch(() => {});  // no navigation: the page stays
  await sleep(500);
  check(keys() === 2 && game.page.url() === url,
    `the browser's Back is the game's Back key and keeps the page (${keys()} Back keys)`);

  const hiddenAudio = await setHidden(true);
  await waitEvent(game, (e) => e.ev === 'background', 'the background with the tab hidden');
  const shownAudio = await setHidden(false);
  await waitEvent(game, (e) => e.ev === 'foreground', 'the foreground with the tab shown again');
  check(hiddenAudio === 'suspended' && shownAudio === 'running',
    `the tab hidden is the background with the sound stopped, shown again the foreground (audio ${hiddenAudio}, then ${shownAudio})`);

  // ---- 6. the cake saved by the camera: offered as a download, kept across a reload ----
  const cakeDir = join(outDir, 'cake');
  mkdirSync(join(cakeDir, 'data'), { recursive: true });
  const cakeRun = spawnSync(headlessBin, ['--script', join(here, '../../docs/demo/cake.txt'),
    '--start', 'GamePlaySceneCakeMaking', '--seed', '1', '--trace', join(cakeDir, 'trace.jsonl'),
    '--shots', cakeDir, '--data-dir', join(cakeDir, 'data')], { encoding: 'utf8' });
  check(cakeRun.status === 0, `the cake played headless (status ${cakeRun.status})`);
  const cakeGestures = gesturesOf(readFileSync(join(cakeDir, 'trace.jsonl'), 'utf8').trim()
    .split('\n').map((l) => JSON.parse(l)));
  await load(game, site.url, 'GamePlaySceneCakeMaking');
  const offered = game.page.waitForEvent('download', { timeout: 60000 });
  await start(game);
  await waitReady(game, 'GamePlaySceneCakeMaking');
  const rect = await pictureRect(game.page);
  await replay(game, cakeGestures, (p) => toPage(rect, p.x, p.y));
  const download = await offered;
  const picture = readFileSync(await download.path());
  const pngSize = picture.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]))
    ? `${picture.readUInt32BE(16)}x${picture.readUInt32BE(20)}` : 'not a PNG';
  check(download.suggestedFilename() === 'minimart-cake.png' && pngSize === '960x640',
    `the camera offers the cake as a download (${download.suggestedFilename()}, ${pngSize})`);
  await game.page.waitForFunction(() => Module.persistIdle(), null, { timeout: 5000 });
  await load(game, site.url);
  const kept = await game.page.evaluate(() => {
    try { return FS.stat('/data/GalleryImageName.png').size; } catch { return 0; }
  });
  check(kept === picture.length, `the cake picture is kept across a reload (${kept} bytes)`);

  const elsewhere = game.requests.filter((u) => !u.startsWith(site.url) && !u.startsWith('data:') &&
    !u.startsWith('blob:'));
  check(elsewhere.length === 0, `no request beyond the site (${elsewhere.join(', ') || 'none'})`);
  check(game.errors.length === 0, `no page error (${game.errors.join('; ') || 'none'})`);
} catch (e) {
  check(false, String(e));
  console.log('page errors: ' + (game.errors.join('; ') || 'none'));
} finally {
  await browser.close();
  await site.close().catch(() => {});
}
console.log(failures ? `site_test: ${failures} check(s) failed` : 'site_test: all checks passed');
process.exit(failures ? 1 : 0);

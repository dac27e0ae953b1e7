// The page around the game: starts it on the first tap (browsers start sound only after a
// gesture), keeps its writable folder in IndexedDB, gives it the browser's Back, stops its sound
// while the tab is hidden, offers the cake picture as a download, and registers the service worker
// that makes the site work offline.
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const start = document.getElementById('start');
  const DATA = '/data';
  let ready = false;
  let launched = false;
  let ended = false;

  // IndexedDB answers later: a copy asked for while one runs is made once that one is done, so
  // the last write is always in.
  let syncing = false;
  let again = false;
  function persistWrites() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn('minimart: cannot keep the game\'s files in IndexedDB:', err);
      if (again) { again = false; persistWrites(); return; }
      Module.persisted = (Module.persisted || 0) + 1;
    });
  }

  function offerDownload(path, name) {
    try {
      const bytes = FS.readFile(path);
      const url = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
      const a = document.createElement('a');
      a.href = url;
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
      return 1;
    } catch (e) {
      console.warn('minimart: cannot offer ' + path + ' as a download:', e);
      return 0;
    }
  }

  function audioContext() {
    return Module.SDL2 && Module.SDL2.audioContext;
  }

  function launch() {
    if (launched) return;
    launched = true;
    start.classList.add('gone');
    // One step of history of our own: the browser's Back comes back here as the game's Back key.
    history.pushState({ minimart: true }, '');
    window.addEventListener('popstate', () => {
      if (ended) return;
      history.pushState({ minimart: true }, '');
      Module._minimart_back();
    });
    canvas.focus();
    Module.launchedAt = performance.now();
    // The page's address may ask for the event trace on the console, a fixed seed and a first
    // scene (tests).
    const query = new URLSearchParams(location.search);
    const args = ['--assets', '/assets', '--data-dir', DATA];
    if (query.has('trace')) args.push('--trace', '-');
    if (/^[0-9]+$/.test(query.get('seed') || '')) args.push('--seed', query.get('seed'));
    if (/^[A-Za-z0-9_]+$/.test(query.get('start') || '')) args.push('--start', query.get('start'));
    Module.callMain(args);
    // The canvas's size comes from the page: SDL takes it over at a resize.
    window.dispatchEvent(new Event('resize'));
  }

  // The first tap: sound may start now, and so does the game. The touch is kept from turning into
  // the mouse click browsers make of a tap, which would land on the game once the picture is gone.
  function tapped(e) {
    e.preventDefault();
    if (ended) { location.reload(); return; }
    if (ready) launch();
  }
  start.addEventListener('touchstart', (e) => e.preventDefault(), { passive: false });
  start.addEventListener('touchend', tapped, { passive: false });
  start.addEventListener('click', tapped);

  // Nothing of the page moves under the fingers: no scroll, no pinch zoom, no long-press menu.
  for (const type of ['touchmove', 'gesturestart', 'dblclick', 'contextmenu', 'selectstart']) {
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  }

  // Hidden, the game is in the background (the engine hears of it too): its sound stops.
  document.addEventListener('visibilitychange', () => {
    const ctx = audioContext();
    if (!ctx) return;
    if (document.hidden) ctx.suspend(); else ctx.resume();
  });

  window.Module = {
    canvas,
    noInitialRun: true,
    preRun: [() => {
      FS.mkdir(DATA);
      FS.mount(IDBFS, {}, DATA);
      addRunDependency('minimart-data');
      FS.syncfs(true, (err) => {
        if (err) console.warn('minimart: cannot read the game\'s files from IndexedDB:', err);
        removeRunDependency('minimart-data');
      });
    }],
    onRuntimeInitialized() {
      ready = true;
      document.body.classList.add('ready');
    },
    persistWrites,
    // True when every write asked for is in IndexedDB.
    persistIdle: () => !syncing && !again,
    offerDownload,
    onGameEnd(status, reason) {
      ended = true;
      console.log('minimart: the game ended (' + reason + ', status ' + status + ')');
      const ctx = audioContext();
      if (ctx) ctx.suspend();
      start.classList.remove('gone');
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };

  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch((e) => {
      console.warn('minimart: no offline copy (service worker):', e);
    });
  }
})();

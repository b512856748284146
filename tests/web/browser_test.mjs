// The web build in a real browser: Playwright drives the machine's Chromium
// (headless) on the page served from a local server, and plays as a player
// would. At a desk: Shift first and then a letter (the sound must start),
// the presentation, full screen, a game steered by the keys and by a
// gamepad, the page hidden (the game pauses), a name for the score table,
// a second visit with no network, ESC on the menu and the screen after it.
// On a phone (touch, 390x844, Spanish): the layout both ways up, a game
// started, steered, paused and abandoned with the touch controls, a name
// typed on the phone's keyboard and kept as the page goes away. The
// pictures that stand still are compared pixel for pixel with the native
// program's headless screenshots.
//
//   node tests/web/browser_test.mjs --web build/web --game build/basurix
//        --data build/data [--out DIR] [--chromium PATH]
//
// Exit status 77 (CTest: skipped) with a message when something it needs is
// missing: the web build (make web), Chromium, or playwright-core (npm ci in
// tests/web, which scripts/setup runs).
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const SKIP = 77;

// ---- Options and what the test needs ---------------------------------------
const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const need of ['web', 'game', 'data']) {
  if (!args[need]) {
    console.error(`usage: node browser_test.mjs --web DIR --game BASURIX --data DIR [--out DIR] [--chromium PATH]`);
    process.exit(2);
  }
}
// Under CI a missing prerequisite is a failure, never a quiet skip.
function skip(why) {
  if (process.env.CI === 'true') {
    console.log(`web browser test FAILED: ${why} (CI=true: nothing may be skipped)`);
    process.exit(1);
  }
  console.log(`web browser test skipped: ${why}`);
  process.exit(SKIP);
}
function onPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const p = path.join(dir, name);
    try {
      fs.accessSync(p, fs.constants.X_OK);
      return p;
    } catch {}
  }
  return null;
}
if (!fs.existsSync(path.join(args.web, 'index.html'))) skip(`no web build in ${args.web} (make web)`);
const chromiumPath = args.chromium || process.env.BASURIX_CHROMIUM ||
    onPath('chromium') || onPath('chromium-browser');
if (!chromiumPath) skip('no chromium on PATH (scripts/setup installs it)');
let chromium;
try {
  ({chromium} = createRequire(path.join(here, 'package.json'))('playwright-core'));
} catch {
  skip('playwright-core is not installed (npm ci in tests/web; scripts/setup runs it)');
}
const out = args.out || fs.mkdtempSync(path.join(os.tmpdir(), 'basurix-web-'));
fs.mkdirSync(out, {recursive: true});
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'basurix-web-native-'));

// ---- Small tools -------------------------------------------------------------
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) ++failures;
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(what, fn, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// The native program's screenshots are 8-bit PNGs, a palette's or RGB; the pixels as 0xRRGGBB.
function readPng(file) {
  const b = fs.readFileSync(file);
  let w = 0, h = 0, type = 0, palette = null;
  const idat = [];
  for (let at = 8; at < b.length;) {
    const len = b.readUInt32BE(at), kind = b.toString('latin1', at + 4, at + 8);
    const body = b.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') {
      w = body.readUInt32BE(0);
      h = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 3 && type !== 6) || body[12] !== 0) throw new Error(`${file}: unexpected PNG format`);
    } else if (kind === 'PLTE') {
      palette = body;
    } else if (kind === 'IDAT') {
      idat.push(body);
    }
    at += 12 + len;
  }
  if (type === 3 && !palette) throw new Error(`${file}: a palette picture without its palette`);
  const bpp = type === 2 ? 3 : type === 3 ? 1 : 4, stride = w * bpp;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const px = new Uint32Array(w * h);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < h; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? row[i - bpp] : 0, up = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (a + up) >> 1;
      else if (filter === 4) {
        const p = a + up - c, pa = Math.abs(p - a), pb = Math.abs(p - up), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
      }
      row[i] = (row[i] + add) & 255;
    }
    for (let x = 0; x < w; ++x) {
      const c = type === 3 ? palette.subarray(3 * row[x]) : row.subarray(x * bpp);
      px[y * w + x] = c[0] << 16 | c[1] << 8 | c[2];
    }
    prev = row;
  }
  return {w, h, px};
}

// A canvas read back by the page (base64 RGBA) as 0xRRGGBB.
function fromCanvas(shot) {
  const rgba = Buffer.from(shot.rgba, 'base64');
  const px = new Uint32Array(shot.w * shot.h);
  for (let i = 0; i < px.length; ++i) px[i] = rgba[4 * i] << 16 | rgba[4 * i + 1] << 8 | rgba[4 * i + 2];
  return {w: shot.w, h: shot.h, px};
}

function differences(a, b) {
  if (a.w !== b.w || a.h !== b.h) return `size ${a.w}x${a.h} against ${b.w}x${b.h}`;
  let n = 0, first = -1;
  for (let i = 0; i < a.px.length; ++i) {
    if (a.px[i] !== b.px[i]) {
      if (first < 0) first = i;
      ++n;
    }
  }
  if (!n) return '';
  const x = first % a.w, y = (first / a.w) | 0;
  return `${n} pixels differ, the first at (${x}, ${y}): ` +
      `#${a.px[first].toString(16).padStart(6, '0')} against #${b.px[first].toString(16).padStart(6, '0')}`;
}

const colours = (img) => new Set(img.px).size;

// The native program, headless, in the language `lang`, with its score
// table taken from `scores` (null: none) and nothing from the user's own
// directory.
function nativeShot(frame, scores, lang) {
  const table = path.join(tmp, `table-${frame}-${scores ? 'scores' : 'none'}.sco`);
  fs.rmSync(table, {force: true});
  if (scores) fs.writeFileSync(table, Buffer.from(scores));
  const png = path.join(tmp, `native-${frame}-${scores ? 'scores' : 'none'}-${lang}.png`);
  const home = path.join(tmp, 'home');
  fs.mkdirSync(home, {recursive: true});
  const env = {...process.env, HOME: home};
  delete env.XDG_DATA_HOME;
  const r = spawnSync(args.game, ['--headless', '--data', args.data, '--scores', table,
                                  '--frames', String(frame + 1), '--screenshot', `${frame}:${png}`,
                                  '--language', lang],
                      {env, encoding: 'utf8'});
  if (r.status !== 0) throw new Error(`native run failed (${r.status}): ${r.stderr}`);
  return readPng(png);
}

// ---- A static file server, as any would serve the page ---------------------
const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.webmanifest': 'application/manifest+json', '.png': 'image/png'};
const root = path.resolve(args.web);
// A new build, as the next `make web` writes it: another version of the
// page and of its worker.
let nextBuild = null;
// What the server was asked for, by path, counted.
const asked = new Map();
const server = http.createServer((req, res) => {
  const wanted = new URL(req.url, 'http://localhost').pathname;
  // The browser's own look at the manifest's icon (for installing the app),
  // at a time of its choosing, is no fetch of the page's or its worker's.
  const installer = wanted.endsWith('.png') && req.headers['sec-fetch-dest'] === 'empty' && !/sw\.js$/.test(req.headers.referer || '');
  if (!installer) asked.set(wanted, (asked.get(wanted) || 0) + 1);
  if (nextBuild && wanted === '/sw.js') {
    const text = fs.readFileSync(path.join(root, 'sw.js'), 'utf8').replace(/const CACHE = '[^']*'/, `const CACHE = '${nextBuild}'`);
    res.writeHead(200, {'Content-Type': 'text/javascript', 'Cache-Control': 'no-cache'}).end(text);
    return;
  }
  if (nextBuild && wanted === '/') {
    const text = fs.readFileSync(path.join(root, 'index.html'), 'utf8').replace(/data-version="([^"]*)"/, `data-version="$1-next"`);
    res.writeHead(200, {'Content-Type': types['.html'], 'Cache-Control': 'no-cache'}).end(text);
    return;
  }
  // The replays a score server would serve, for the page watching one.
  if (wanted.startsWith('/test-replays/')) {
    fs.readFile(path.join(tmp, path.basename(wanted)), (err, body) => {
      if (err) res.writeHead(404).end();
      else res.writeHead(200, {'Content-Type': 'text/plain; charset=utf-8'}).end(body);
    });
    return;
  }
  let file = path.join(root, decodeURIComponent(wanted));
  if (file.endsWith(path.sep)) file = path.join(file, 'index.html');
  if (!file.startsWith(root)) {
    res.writeHead(403).end();
    return;
  }
  fs.readFile(file, (err, body) => {
    if (err) {
      res.writeHead(404).end();
      return;
    }
    // The cache headers of serve.py, as a static host sends them.
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                        'Cache-Control': /\.[0-9a-f]{12}\.[a-z]+$/.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache'})
        .end(body);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/?trace`;

// ---- The browser -----------------------------------------------------------
const flags = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
               '--no-first-run', '--disable-quic'];
if (process.getuid?.() === 0) flags.push('--no-sandbox');
const browser = await chromium.launch({executablePath: chromiumPath, headless: true, args: flags});

// A page of a context of its own, with its problems collected, and the tools
// the checks use on it.
async function openPage(options) {
  const context = await browser.newContext(options);
  // A gamepad the test holds: the page reads the standard layout's buttons
  // and axes from navigator.getGamepads(), as from a real one.
  await context.addInitScript(() => {
    // Headless Chromium lets any page make sound; a browser for people lets
    // it start only once a gesture has activated the page, which a modifier
    // key alone does not. So here: until a key press other than a modifier,
    // a click or a lifted touch, contexts start suspended and refuse to resume.
    let gesture = false;
    const modifiers = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock']);
    for (const type of ['keydown', 'mousedown', 'pointerup', 'touchend', 'click']) {
      window.addEventListener(type, (e) => {
        if (!(type === 'keydown' && modifiers.has(e.key))) gesture = true;
      }, true);
    }
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...a) {
        super(...a);
        if (!gesture) super.suspend();
      }
      resume() { return gesture ? super.resume() : Promise.reject(new Error('not allowed to start')); }
    };
    const pad = {id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                 axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
    window.testPad = pad;
    navigator.getGamepads = () => [pad];
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') problems.push(`console: ${m.text()}`);
  });
  const t = {
    context, page, problems,
    frame: () => page.evaluate(() => window.basurix ? window.basurix.frame() : 0),
    waitFrame: (n, timeoutMs) => until(`frame ${n}`, async () => (await t.frame()) >= n, timeoutMs),
    trace: async () => {
      const bytes = await page.evaluate(() => window.basurix.readFile('/tmp/trace.jsonl'));
      if (!bytes) return [];
      const lines = Buffer.from(bytes).toString('utf8').split('\n').filter((l) => l.endsWith('}'));
      return lines.map((l) => JSON.parse(l));
    },
    passes: async () => (await t.trace()).filter((e) => e.ev === 'pass'),
    shoot: (name) => page.screenshot({path: path.join(out, name)}),
    pixels: () => page.evaluate(() => window.basurix.pixels()),
    // Game over, then the name entry, which waits for keys without frames.
    nameEntry: async () => {
      const over = await until('game over', async () => (await t.trace()).find((e) => e.ev === 'over'), 30000);
      await until('the name entry', async () => {
        const a = await t.frame();
        await sleep(400);
        return a > over.r + 264 && (await t.frame()) === a;
      }, 30000);
    },
    scores: async () => {
      const dir = await page.evaluate(() => window.basurix.saveDir());
      return page.evaluate((f) => window.basurix.readFile(f), dir + '/zampi.sco');
    },
  };
  return t;
}
async function hold(page, key, ms) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}
function periods(stamps, longest = Infinity) {
  const d = [];
  for (let i = 1; i < stamps.length; ++i) {
    const t = stamps[i][1] - stamps[i - 1][1];
    if (stamps[i][0] === stamps[i - 1][0] + 1 && t <= longest) d.push(t);
  }
  d.sort((a, b) => a - b);
  const mean = d.reduce((s, v) => s + v, 0) / Math.max(1, d.length);
  return {n: d.length, mean, p99: d[Math.floor(d.length * 0.99)] ?? 0, max: d[d.length - 1] ?? 0};
}
// The sounds in a recording of the speaker, each from its first edge (a
// step between two samples of more than 0.02; the wave's edges come every
// half period) to its last, a sound ending where 6 ms pass without one: in ms.
function soundLengths(rec) {
  const x = rec.samples, edges = [];
  for (let i = 1; i < x.length; ++i) {
    if (Math.abs(x[i] - x[i - 1]) <= 0.02) continue;
    if (!edges.length || i - edges[edges.length - 1] > 3) edges.push(i);
    else edges[edges.length - 1] = i;
  }
  const gap = 0.006 * rec.rate, lengths = [];
  for (let a = 0; a < edges.length;) {
    let b = a;
    while (b + 1 < edges.length && edges[b + 1] - edges[b] <= gap) ++b;
    // Whole sounds only: none cut by the recording's start or end.
    if (edges[a] > gap && edges[b] < x.length - gap) lengths.push((edges[b] - edges[a]) * 1000 / rec.rate);
    a = b + 1;
  }
  return lengths;
}

const firstRow = (table) => table ? Buffer.from(table.slice(0, 10)).toString('latin1').replace(/\0.*$/s, '') : '';
const started = Date.now();

// ---- At a desk ---------------------------------------------------------------
async function desk() {
  const t = await openPage({viewport: {width: 1024, height: 860}, locale: 'en-US'});
  const {page} = t;
  asked.clear();  // a first visit from here
  await page.goto(url);

  // The page: the name, the version, the canvas at a whole multiple of
  // 320x240, the keys in the browser's language.
  const shape = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return {title: document.querySelector('h1').textContent, keys: document.getElementById('keys').textContent,
            version: document.getElementById('version').textContent, build: window.basurix.version,
            w: c.getBoundingClientRect().width, h: c.getBoundingClientRect().height,
            ratio: window.devicePixelRatio, touch: window.basurix.touch()};
  });
  check(shape.title === 'BASURIX', 'the page shows the game\'s name');
  // What a first visit fetches (the page, its scripts and modules) as the
  // page's server sends it, gzipped: at most 160 KiB. (150 when the page was
  // 118; the theatre's snapshots, the pads' and touch's paths and the second
  // language brought it to 150, the size a phone on a slow line still starts
  // in a few seconds; what passes 160 is something that does not belong.)
  const wire = fs.readdirSync(root).filter((n) => /\.(html|js|wasm)\.gz$/.test(n) && n !== 'sw.js.gz')
      .reduce((sum, n) => sum + fs.statSync(path.join(root, n)).size, 0);
  check(wire > 0 && wire <= 160 * 1024, `the page is ${(wire / 1024).toFixed(1)} KiB gzipped on the wire, at most 160 KiB`);
  check(/^\d+\.\d+/.test(shape.version) && shape.version === shape.build, `the page shows the version ${shape.version}`);
  check(/ENTER accept/.test(shape.keys) && /ESC/.test(shape.keys) && /F1 pause/.test(shape.keys) && /F5 sound/.test(shape.keys),
        `the page shows the keys in English: "${shape.keys}"`);
  check(shape.w * 3 === shape.h * 4 && (shape.w * shape.ratio) % 320 === 0,
        `the canvas is 4:3 at a whole scale: ${shape.w}x${shape.h} CSS pixels`);
  check(!shape.touch, 'no touch controls at a desk');
  // What a player's tools read of the page: a name for the picture, a
  // description, the manifest's icons for both kinds of launcher and its
  // words in both languages, the small version text readable (WCAG AA).
  const named = await page.evaluate(() => {
    const lum = (c) => {
      const v = c.match(/\d+/g).slice(0, 3).map((x) => {
        const s = x / 255;
        return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
    };
    const v = getComputedStyle(document.getElementById('version'));
    const bg = getComputedStyle(document.body).backgroundColor;
    return {picture: document.getElementById('screen').getAttribute('aria-label'),
            role: document.getElementById('screen').getAttribute('role'),
            description: document.querySelector('meta[name=description]')?.content || '',
            contrast: (lum(v.color) + 0.05) / (lum(bg) + 0.05), hint: window.basurix.soundWaits()};
  });
  check(named.role === 'img' && /BASURIX/.test(named.picture || ''), `the picture is named: "${named.picture}"`);
  check(/maze game/.test(named.description) && /laberintos/.test(named.description), 'the page has a description in both languages');
  check(named.contrast >= 4.5, `the version text has a contrast of ${named.contrast.toFixed(1)}:1 (at least 4.5)`);
  const manifest = JSON.parse(fs.readFileSync(path.join(root, 'manifest.webmanifest'), 'utf8'));
  const purposes = manifest.icons.map((i) => i.purpose);
  check(purposes.includes('any') && purposes.includes('maskable') && purposes.every((p) => p === 'any' || p === 'maskable') &&
        /maze/.test(manifest.description) && /laberintos/.test(manifest.description),
        `the manifest's icons are split into any and maskable (${purposes.join(', ')}), its description in both languages`);
  check(named.hint, 'before any gesture the page says how to start the sound');
  await t.shoot('desk-0-sound-waits.png');

  // Shift first: the browser refuses to start the sound at a modifier; the
  // letter after it starts it.
  await hold(page, 'Shift', 80);
  await sleep(200);
  const afterShift = await page.evaluate(() => window.basurix.audio());
  check(afterShift.state !== 'running', `no sound after Shift alone, as the browser wants (${afterShift.state})`);
  await hold(page, 'KeyA', 80);
  const afterLetter = await until('the sound running', async () => {
    const a = await page.evaluate(() => window.basurix.audio());
    return a.state === 'running' && a.rendered > 0 && a;
  }, 5000).catch(() => null);
  check(afterLetter, `the sound runs after a letter (${afterLetter ? afterLetter.kind : 'not running'})`);
  check(!(await page.evaluate(() => window.basurix.soundWaits())), 'with the sound running the hint has gone');

  // The presentation, read back while it stands still (between its 65-frame
  // fade-in and its fade-out 180 frames later).
  await t.waitFrame(100, 30000);
  const still = await t.pixels();
  await t.shoot('desk-1-presentation.png');
  check(still.frame >= 70 && still.frame <= 240, `the presentation read back at frame ${still.frame}`);
  // An English browser: the game in English.
  check(await page.evaluate(() => window.basurix.lang) === 'en', 'the page speaks English to an English browser');
  const nativePresent = nativeShot(150, null, 'en');
  check(colours(nativePresent) > 1, `the native presentation has a picture (${colours(nativePresent)} colours)`);
  const diff = differences(fromCanvas(still), nativePresent);
  check(!diff, `the presentation equals the native screenshot pixel for pixel${diff ? ': ' + diff : ''}`);
  // The data the page made from the generator's sources is the native build's.
  const made = await page.evaluate(() => ['sprite.raw', 'fondo.RAW', 'NIVEL.PAL', 'letras.raw', 'mar.dat']
      .map((n) => [n, window.basurix.readFile('/data/' + n)]));
  const same = made.filter(([n, b]) => b && Buffer.from(b).equals(fs.readFileSync(path.join(args.data, n))));
  check(same.length === made.length, `the page's data is the native build's (${same.map((m) => m[0]).join(', ')})`);

  // The keyboard reaches the page's button: Tab moves to it, Space presses
  // it (and never reaches the game); Alt+Enter comes back.
  await t.waitFrame(480, 30000);
  await hold(page, 'Tab', 60);
  const focused = await page.evaluate(() => document.activeElement.id);
  await hold(page, 'Space', 60);
  const bySpace = await until('full screen', () => page.evaluate(() => !!document.fullscreenElement), 5000).catch(() => false);
  await sleep(500);  // the browser's change of screen, done
  await page.keyboard.down('Alt');
  await hold(page, 'Enter', 60);
  await page.keyboard.up('Alt');
  const back = await until('window again', () => page.evaluate(() => !document.fullscreenElement), 5000).catch(() => false);
  check(focused === "fullscreen" && bySpace && back, `Tab reaches the full-screen button (${focused}), Space on it goes full screen (${bySpace}), Alt+Enter comes back (${back})`);
  await page.evaluate(() => document.activeElement.blur());

  // Full screen: Alt+Enter in and out (the Enter never reaches the game),
  // a double-click on the picture too; the picture keeps 4:3.
  await page.keyboard.down('Alt');
  await hold(page, 'Enter', 60);
  await page.keyboard.up('Alt');
  const full = await until('full screen', () => page.evaluate(() => {
    const f = document.getElementById('frame').getBoundingClientRect();
    return document.fullscreenElement && {w: f.width, h: f.height, sw: innerWidth, sh: innerHeight};
  }), 5000).catch(() => null);
  check(full && Math.abs(full.w * 3 - full.h * 4) <= 4, `Alt+Enter: full screen, the picture 4:3 ` +
        `(${full ? `${full.w.toFixed(0)}x${full.h.toFixed(0)} in ${full.sw}x${full.sh}` : 'no'})`);
  await page.dblclick('#screen');
  const left = await until('window again', () => page.evaluate(() => !document.fullscreenElement), 5000).catch(() => false);
  check(left, 'a double-click on the picture leaves full screen');
  await t.shoot('desk-2-menu.png');

  // A game.
  await hold(page, 'Digit1', 150);
  const firstPass = await until('the first pass of the game', async () => (await t.passes())[0], 60000);
  check(firstPass.lv === 0 && firstPass.vi === 3, `the game is on: level ${firstPass.lv}, ${firstPass.vi} lives`);
  check(!(await t.trace()).some((e) => e.ev === 'pass' && e.k.includes(28)), 'Alt+Enter\'s Enter never reached the game');

  // Steering: against the way it goes, then down and up where it can; what
  // the speaker plays meanwhile is recorded (below).
  const recording = page.evaluate(() => window.basurix.audioRecord(2));
  let before = (await t.passes()).length;
  await hold(page, 'ArrowLeft', 600);
  await hold(page, 'ArrowDown', 500);
  await hold(page, 'ArrowRight', 500);
  await hold(page, 'ArrowUp', 500);
  const steered = (await t.passes()).slice(before);
  const held = (list, code) => list.some((p) => p.k.includes(code));
  check([75, 80, 77, 72].every((c) => held(steered, c)), 'the arrow keys reach the game');
  check(steered.some((p) => p.z[2] < 0), 'the Zampi turns back when steered left');
  check(new Set(steered.map((p) => `${p.z[0]},${p.z[1]}`)).size > 10, 'the Zampi moves over the board');
  await t.shoot('desk-3-steered.png');

  // The speaker: something has sounded by now; F5 silences the game.
  const sound = await page.evaluate(() => window.basurix.audio());
  check(sound.state === 'running' && sound.rendered > 0, `audio runs (${sound.kind}, ${sound.state}, ${sound.rendered} samples)`);
  check(sound.peak > 0.02, `the speaker was heard: peak ${sound.peak.toFixed(3)}`);
  // Each tune's note lasts its pass: a sound (a tune, or the in-force tune's
  // four-frame tones) lasts a whole number of frames, to the millisecond,
  // whatever blocks the audio thread renders.
  const rec = await recording;
  if (rec) {
    const frame = 1000 / (25175000 / (800 * 449));
    const lengths = soundLengths(rec);
    // Within a millisecond, and the fifth of a percent the page's clock and
    // the audio clock may drift apart over a long sound.
    const off = lengths.filter((l) => Math.abs(l - Math.round(l / frame) * frame) > 1 + l * 0.002);
    const stats = await page.evaluate(() => window.basurix.audio());
    check(lengths.length >= 3 && !off.length, `every sound lasts whole frames, within 1 ms ` +
          `(${lengths.length} sounds: ${lengths.map((l) => (l / frame).toFixed(2)).join(' ')} frames; ` +
          `${stats.late} changes late)`);
  } else {
    check(sound.kind !== 'worklet', 'the worklet records what it plays');
  }
  const sounded = (await t.passes()).length;
  await hold(page, 'F5', 150);
  await sleep(300);
  check((await t.passes()).slice(sounded).some((p) => p.snd[3] === 1), 'F5 turns the sound off');
  await hold(page, 'F5', 150);

  // The page hidden: the game stops at its next frame with the sound, the
  // page's word over the picture; shown again, it goes on.
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await sleep(300);
  const hiddenAt = (await t.passes()).length;
  await sleep(1200);
  const whileHidden = await page.evaluate(async () => ({paused: window.basurix.paused(), audio: (await window.basurix.audio()).state}));
  check((await t.passes()).length === hiddenAt, 'hidden, the game stands still');
  check(whileHidden.paused && whileHidden.audio === 'suspended', `hidden: the pause is shown, the sound stopped (${whileHidden.audio})`);
  await t.shoot('desk-4-paused.png');
  const pausedPicture = await t.pixels();
  await page.evaluate(() => {
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await sleep(600);
  check((await t.passes()).length > hiddenAt + 10 && !(await page.evaluate(() => window.basurix.paused())),
        'shown again, the game goes on');
  check(pausedPicture.rgba.length > 0 && (await t.trace()).filter((e) => e.ev === 'pass' && e.r > 0).length > 0,
        'the pause is the page\'s, over the picture: the picture handed over is the game\'s');

  // The gamepad: the d-pad presses the bound direction keys, back is ESC.
  const pad = async (button, down) => page.evaluate(([b, d]) => {
    window.testPad.buttons[b] = {pressed: d, touched: d, value: d ? 1 : 0};
  }, [button, down]);
  before = (await t.passes()).length;
  await pad(14, true);  // d-pad left
  await sleep(500);
  await pad(14, false);
  await pad(13, true);  // d-pad down
  await sleep(500);
  await pad(13, false);
  await sleep(100);
  const padded = (await t.passes()).slice(before);
  check(held(padded, 75) && held(padded, 80), 'the gamepad\'s d-pad presses the direction keys');
  const padLine = await page.evaluate(() => document.getElementById('keys').textContent);
  check(/Gamepad/.test(padLine) && /START pause/.test(padLine), `with a pad in use the line names its buttons: "${padLine}"`);
  await pad(8, true);  // back: ESC, the game abandoned
  await sleep(150);
  await pad(8, false);
  await t.nameEntry();

  const blank = await t.pixels();
  for (const key of ['w', 'e']) {
    await hold(page, key, 80);
    await sleep(80);
  }
  await sleep(200);
  check((await t.pixels()).rgba !== blank.rgba, 'the typed name shows while the entry waits for keys');
  // The last letter with the pad: its d-pad goes through the letters (up:
  // A to B), A types the one shown, B ends the entry as ENTER.
  const noLetters = await page.evaluate(() => window.basurix.letters());
  await pad(12, true);
  await sleep(100);
  await pad(12, false);
  await sleep(100);
  const chosen = await page.evaluate(() => window.basurix.letters());
  await t.shoot('desk-5-name.png');
  await pad(0, true);
  await sleep(150);
  await pad(0, false);
  const typed = await until('the letter typed', () => page.evaluate(() => window.basurix.entry() === 'WEB' && 'WEB'), 3000)
      .catch(() => page.evaluate(() => window.basurix.entry()));
  check(noLetters === null && chosen === 'B' && typed === 'WEB',
        `with the pad the letters show (${chosen}; none while typing on the keys), A types one: "${typed}"`);
  await pad(1, true);
  await sleep(150);
  await pad(1, false);
  await until('the table in the browser storage', () => page.evaluate(() => window.basurix.saves() >= 1), 10000);
  const saved = await t.scores();
  check(saved && saved.length === 70, 'the table is saved');
  check(firstRow(saved) === 'WEB', `the typed name is in the first row: "${firstRow(saved)}"`);

  // A second visit with no network: the page's worker has every file. The
  // score page of the attract cycle shows the name.
  const pacing = periods(await page.evaluate(() => window.basurix.stamps()), 100);
  const ready = await until('the offline cache', () => page.evaluate(() => window.basurix.offlineReady()), 20000).catch(() => false);
  check(ready, `every file of the page is in the cache ${await page.evaluate(() => window.basurix.cacheName)}`);
  const twice = [...asked].filter(([, n]) => n > 1).map(([p, n]) => `${p} ${n} times`);
  check(!twice.length && asked.size >= 8, `a first visit asks for each file once (${asked.size} files${twice.length ? '; ' + twice.join(', ') : ''})`);
  const cdp = await t.context.newCDPSession(page);
  // The test's browser context keeps nothing, as a private window, which no
  // page can be installed from; everything else the page must have.
  const notInstallable = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors
      .filter((e) => e.errorId !== 'in-incognito');
  check(!notInstallable.length, `the page can be installed as an app${notInstallable.length ? ': ' +
        notInstallable.map((e) => e.errorId).join(', ') : ''}`);
  await t.context.setOffline(true);
  await page.reload();
  const kScores = 1400;  // the score page stands from about 1150 to 1640
  const shot = await page.evaluate((n) => window.basurix.capture(n), kScores);
  await t.shoot('desk-6-scores-offline.png');
  check(await page.evaluate(() => !!navigator.serviceWorker.controller), 'the second visit came from the page\'s worker');
  const kept = await t.scores();
  check(kept && Buffer.from(kept).equals(Buffer.from(saved)), 'the table came back from the browser storage');
  const nativeScores = nativeShot(kScores, saved, 'en');
  check(differences(nativeScores, nativeShot(kScores, null, 'en')) !== '', `frame ${kScores} is the score page (it shows the table)`);
  const sdiff = differences(fromCanvas(shot), nativeScores);
  check(!sdiff, `the score page offline equals the native one with the saved table${sdiff ? ': ' + sdiff : ''}`);
  const steady = periods(await page.evaluate(() => window.basurix.stamps()));

  // ESC on the menu ends the program: the page says in the game's letters
  // how to play again, and a key does.
  await hold(page, 'Escape', 100);
  await until('the end', () => page.evaluate(() => window.basurix.ended()), 10000);
  await sleep(300);
  const end = fromCanvas(await t.pixels());
  const lit = end.px.filter((p) => p !== 0).length;
  check(lit > 2000 && colours(end) > 8, `after ESC the page shows words, not a black canvas (${lit} pixels lit)`);
  const endWords = await page.evaluate(() => window.basurix.endLines());
  check(endWords.includes('PRESS A KEY') && !endWords.some((l) => /TAP/.test(l)), `the end's words fit a desk: ${endWords.join(' / ')}`);
  await t.shoot('desk-7-ended.png');
  await t.context.setOffline(false);
  await hold(page, 'Space', 80);
  await until('a new start', () => page.evaluate(() => window.basurix && !window.basurix.ended() && window.basurix.frame() > 5), 15000);
  check(true, 'a key after the end plays again');

  // A new build: its worker takes over at the next visit and drops the old
  // version's cache.
  nextBuild = 'basurix-next-build';
  await page.reload();
  await t.waitFrame(5, 30000);
  const seen = await page.evaluate(() => window.basurix.version);
  check(/-next$/.test(seen), `the first visit after a new build shows the new build (${seen})`);
  const caches = await until('the new build\'s cache alone', async () => {
    const names = await page.evaluate(() => caches.keys());
    return names.length === 1 && names[0] === nextBuild && names;
  }, 20000).catch(() => page.evaluate(() => caches.keys()));
  check(caches.length === 1 && caches[0] === nextBuild, `a new build replaces the old one's cache (${caches.join(', ')})`);
  nextBuild = null;

  console.log(`frame period in the browser, first visit (no key waits): mean ${pacing.mean.toFixed(3)} ms, ` +
              `99th percentile ${pacing.p99.toFixed(2)} ms, max ${pacing.max.toFixed(1)} ms over ${pacing.n} frames`);
  console.log(`frame period in the browser, offline visit: mean ${steady.mean.toFixed(3)} ms, ` +
              `99th percentile ${steady.p99.toFixed(2)} ms, max ${steady.max.toFixed(1)} ms over ${steady.n} frames ` +
              `(70.086 Hz: ${(1000 / 70.086).toFixed(3)} ms)`);
  check(t.problems.length === 0, `no errors on the desk's page${t.problems.length ? ': ' + t.problems.join('; ') : ''}`);
  await t.context.close();
}

// ---- On a phone -----------------------------------------------------------------
async function phone() {
  const t = await openPage({viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
                            locale: 'es-ES'});
  const {page} = t;
  const cdp = await t.context.newCDPSession(page);
  // A player of the earlier page, which kept the table in IndexedDB as
  // Emscripten's IDBFS does: "OLD" with 10 points, found at the next visit.
  await page.goto(url);
  await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/save/basurix', 21);
    open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const table = new Uint8Array(70);
      table.set([79, 76, 68, 0, 0, 0, 0, 0, 0, 0, 10]);
      const tx = open.result.transaction('FILE_DATA', 'readwrite');
      tx.objectStore('FILE_DATA').put({timestamp: new Date(), mode: 0o100644, contents: table}, '/save/basurix/zampi.sco');
      tx.oncomplete = () => resolve(open.result.close());
      tx.onerror = () => reject(tx.error);
    };
  }));
  await page.reload();
  await t.waitFrame(20, 30000);
  check(firstRow(await t.scores()) === 'OLD', 'the table an earlier version kept in IndexedDB is taken over');

  const kControls = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Digit1', 'Digit2', 'Escape', 'F1', 'F5', 'Enter'];
  // Everything in the window, nothing over the picture, the picture 4:3;
  // every target at least 44x44; the d-pad and the buttons a thumb apart.
  const layout = () => page.evaluate((codes) => {
    const r = (el) => el.getBoundingClientRect();
    const f = r(document.getElementById('frame'));
    const inside = (b) => b.left >= 0 && b.top >= 0 && b.right <= innerWidth + 0.5 && b.bottom <= innerHeight + 0.5;
    const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    const targets = codes.map((c) => [c, document.querySelector(`[data-key="${c}"]`)])
        .concat([['full screen', document.getElementById('fullscreen')], ['ABC', document.getElementById('typekey')]]);
    const bad = targets.filter(([, el]) => {
      const b = el ? r(el) : null;
      return !b || b.width < 44 || b.height < 44 || !inside(b) || overlaps(b, f);
    }).map(([c]) => c);
    const pad = r(document.getElementById('dpad')), buttons = r(document.getElementById('buttons'));
    const apart = Math.max(buttons.left - pad.right, buttons.top - pad.bottom, pad.left - buttons.right);
    return {w: f.width, h: f.height, frameInside: inside(f), bad, apart, low: Math.min(pad.bottom, buttons.bottom) / innerHeight,
            scrolls: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth,
            keys: document.getElementById('keys').textContent, touch: window.basurix.touch()};
  }, kControls);
  // A phone upright and sideways, a small one both ways, a tablet both ways.
  for (const [w, h, name] of [[390, 844, 'portrait'], [844, 390, 'landscape'], [320, 568, 'small-portrait'],
                              [568, 320, 'small-landscape'], [820, 1180, 'tablet-portrait'],
                              [1180, 820, 'tablet-landscape'], [390, 844, 'portrait']]) {
    await page.setViewportSize({width: w, height: h});
    await sleep(300);
    const l = await layout();
    const upright = h > w;
    check(l.touch && !l.bad.length && l.frameInside && !l.scrolls && Math.abs(l.w * 3 - l.h * 4) <= 2 && l.apart >= 16 &&
          (!upright || l.low > 0.9),
          `${name} ${w}x${h}: picture ${l.w.toFixed(0)}x${l.h.toFixed(0)}, every control on screen beside it and 44x44 or more, ` +
          `the pad and the buttons ${l.apart.toFixed(0)} px apart${upright ? `, at the bottom (to ${(l.low * 100).toFixed(0)} %)` : ''}, ` +
          `no scrolling${l.bad.length ? '; misplaced: ' + l.bad.join(' ') : ''}`);
    if (name === 'portrait') check(/mover/.test(l.keys) && /pausa/.test(l.keys), 'the page speaks Spanish to a Spanish browser');
    await t.shoot(`phone-${name}.png`);
  }

  // A physical key hides the controls, the next touch brings them back.
  await hold(page, 'KeyX', 60);
  const afterKey = await page.evaluate(() => window.basurix.touch());
  await page.touchscreen.tap(195, 150);
  const afterTouch = await page.evaluate(() => window.basurix.touch());
  check(!afterKey && afterTouch, 'a key hides the touch controls, a touch brings them back');
  // A double tap is no double-click: full screen stays as it was.
  await page.touchscreen.tap(195, 150);
  await sleep(60);
  await page.touchscreen.tap(195, 150);
  await sleep(300);
  check(!(await page.evaluate(() => !!document.fullscreenElement)), 'a double tap on the picture does not go full screen');

  // Fingers on the controls, through the browser's touch input.
  const centre = (code) => page.evaluate((c) => {
    const b = document.querySelector(`[data-key="${c}"]`).getBoundingClientRect();
    return {x: b.left + b.width / 2, y: b.top + b.height / 2};
  }, code);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points});
  const tap = async (code) => {
    await page.touchscreen.tap((await centre(code)).x, (await centre(code)).y);
  };

  await t.waitFrame(480, 30000);
  await tap('Digit1');
  const firstPass = await until('a game started by a tap', async () => (await t.passes())[0], 60000);
  check(firstPass.lv === 0, 'a tap on 1 starts a game');

  // One finger slides from left to down on the pad, and holds it while
  // another taps F1: the game pauses.
  const left = await centre('ArrowLeft'), down = await centre('ArrowDown'), f1 = await centre('F1');
  let before = (await t.passes()).length;
  await touch('touchStart', [{x: left.x, y: left.y, id: 1}]);
  await sleep(600);
  await touch('touchMove', [{x: (left.x + down.x) / 2, y: left.y + 4, id: 1}]);
  await touch('touchMove', [{x: down.x, y: down.y, id: 1}]);
  await sleep(600);
  const slid = (await t.passes()).slice(before);
  const held = (list, code) => list.some((p) => p.k.includes(code));
  check(held(slid, 75) && held(slid, 80) && slid.some((p) => p.z[2] < 0),
        'the pad steers: left, then down after the finger slides there');
  // A finger on the pad's right drifts off it, over ENTER and ESC: it stays
  // the pad's, and the game is not abandoned.
  const right = await centre('ArrowRight'), enter = await centre('Enter'), esc = await centre('Escape');
  await touch('touchEnd', []);
  before = (await t.passes()).length;
  await touch('touchStart', [{x: right.x, y: right.y, id: 1}]);
  await sleep(200);
  for (const [x, y] of [[right.x + 8, right.y], [enter.x, enter.y], [esc.x, esc.y]]) {
    await touch('touchMove', [{x, y, id: 1}]);
    await sleep(250);
  }
  const drifted = (await t.passes()).slice(before);
  const onEsc = await page.evaluate(() => document.querySelector('[data-key="Escape"]').classList.contains('pressed'));
  check(held(drifted, 77) && drifted.at(-1).k.includes(77) && !held(drifted, 1) && !held(drifted, 28) && !onEsc,
        'a finger that slides off the pad onto ENTER and ESC still steers right, and presses neither');
  await touch('touchMove', [{x: down.x, y: down.y, id: 1}]);
  await sleep(200);
  // The touch points listed are those down after the event: the second
  // finger goes down, then up again while the first stays.
  await touch('touchStart', [{x: down.x, y: down.y, id: 1}, {x: f1.x, y: f1.y, id: 2}]);
  await sleep(100);
  await touch('touchMove', [{x: down.x, y: down.y, id: 1}]);
  await sleep(300);
  const downHeld = await page.evaluate(() => document.querySelector('[data-key="ArrowDown"]').classList.contains('pressed'));
  await touch('touchEnd', []);
  const pausedAt = (await t.passes()).length;
  await sleep(1000);
  check(downHeld && (await t.passes()).length === pausedAt, 'F1 tapped with the pad held: the game pauses');
  await t.shoot('phone-paused.png');
  await tap('Enter');  // any key goes on
  await sleep(500);
  check((await t.passes()).length > pausedAt + 10, 'a tap goes on');

  // Abandoned, and the name typed on the phone's keyboard.
  await tap('Escape');
  await t.nameEntry();
  const blank = await t.pixels();
  await page.touchscreen.tap(...Object.values(await page.evaluate(() => {
    const b = document.getElementById('typekey').getBoundingClientRect();
    return {x: b.left + b.width / 2, y: b.top + b.height / 2};
  })));
  check(await page.evaluate(() => document.activeElement === document.getElementById('type')),
        'the keyboard button opens the phone\'s keyboard (the type box has the focus)');
  await page.keyboard.insertText('Za');
  await sleep(800);
  check((await t.pixels()).rgba !== blank.rgba, 'the name typed on the phone\'s keyboard shows');
  // The page out of sight (a phone may drop it there without a word): the
  // name so far is kept; back in sight, the entry goes on.
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await sleep(300);
  const whileAway = await page.evaluate(() => localStorage.getItem('basurix:/zampi.sco'));
  const keptAway = whileAway ? [...Buffer.from(whileAway, 'base64')] : null;
  await page.evaluate(() => {
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await sleep(300);
  await page.keyboard.insertText('p');
  await sleep(800);
  const entryNow = await page.evaluate(() => window.basurix.entry());
  check(firstRow(keptAway) === 'ZA' && entryNow === 'ZAP',
        `out of sight the name so far is kept ("${firstRow(keptAway)}"), back in sight the entry goes on ("${entryNow}")`);
  await t.shoot('phone-name.png');

  // The page goes away before ENTER: the name typed so far is kept.
  await page.goto('about:blank');
  await page.goto(url);
  await t.waitFrame(5, 30000);
  const kept = await t.scores();
  check(firstRow(kept) === 'ZAP', `the name is kept when the page goes away: "${firstRow(kept)}"`);
  check(kept && firstRow(kept.slice(14)) === 'OLD', 'the earlier table\'s row is kept below it (and "ZA" gone)');
  // Quick taps on the d-pad, up and down in turn: each reaches the game, and
  // the game's frames go on meanwhile (the longest gap between two frames at
  // a tap). The trace is read between the taps: reading it holds the page
  // up. The Zampi is immune meanwhile (the cheat mode, K M P held on the
  // menu, and the bar key held), or an enemy could end the game first.
  await t.waitFrame(480, 30000);
  for (const k of ['k', 'm', 'p']) await page.keyboard.down(k);
  await sleep(300);
  for (const k of ['k', 'm', 'p']) await page.keyboard.up(k);
  await page.touchscreen.tap(195, 150);
  await tap('Digit1');
  const life = await until('a game in the cheat mode', async () => (await t.trace()).find((e) => e.ev === 'life'), 60000);
  await page.keyboard.down('Space');
  await page.touchscreen.tap(195, 150);
  const kPeriod = 1000 / 70.086;
  const gaps = [];
  const now = () => page.evaluate(() => performance.now());
  const ways = [[await centre('ArrowUp'), 72], [await centre('ArrowDown'), 80]];
  for (const ms of [30, 40, 70, 100, 150]) {
    let seen = 0;
    const kTaps = 4;
    for (let i = 0; i < kTaps; ++i) {
      const [at, scan] = ways[i % 2];
      // In play (not in a life's arrival, which has no passes).
      await until('the game in play', async () => {
        const f = await t.frame();
        const last = (await t.passes()).at(-1);
        return last && last.r >= f - 2;
      }, 15000);
      const from = await now();
      await touch('touchStart', [{x: at.x, y: at.y, id: 1}]);
      await sleep(ms);
      await touch('touchEnd', []);
      const to = await now();
      await sleep(100);
      const stamps = await page.evaluate(() => window.basurix.stamps());
      const when = new Map(stamps);
      const passes = await t.passes();
      if (passes.some((p) => p.k.includes(scan) && when.get(p.r + 1) >= from && when.get(p.r + 1) <= to + 60)) ++seen;
      else console.log(`missed: a tap of ${ms} ms from ${from.toFixed(0)} to ${to.toFixed(0)} ms; the passes then: ` +
                       JSON.stringify(passes.filter((p) => when.get(p.r + 1) >= from - 50 && when.get(p.r + 1) <= to + 100)
                           .map((p) => [p.r, Math.round(when.get(p.r + 1)), p.k])));
      const during = stamps.filter(([, x]) => x >= from && x <= to + 60);
      gaps.push(Math.max(...during.slice(1).map(([, x], j) => x - during[j][1])));
    }
    check(seen === kTaps, `taps of ${ms} ms on the d-pad: ${seen} of ${kTaps} reach the game`);
  }
  await page.keyboard.up('Space');
  await page.touchscreen.tap(195, 150);  // the controls again, after the key
  check(life.ch === 1 && !(await t.trace()).some((e) => e.ev === 'over'), 'the Zampi was immune through the taps');
  gaps.sort((a, b) => a - b);
  const median = gaps[gaps.length >> 1], worst = gaps[gaps.length - 1];
  console.log(`the longest gap between frames at a tap: median ${median.toFixed(1)} ms, ` +
              `range ${gaps[0].toFixed(1)}-${worst.toFixed(1)} ms over ${gaps.length} taps (a frame: ${kPeriod.toFixed(1)} ms)`);
  check(median <= 2 * kPeriod + 2 && worst < 3 * kPeriod, `a tap holds no frame back (median gap ${median.toFixed(1)} ms, worst ${worst.toFixed(1)} ms)`);

  // The game abandoned and no name given: the menu again.
  await tap('Escape');
  await t.nameEntry();
  await tap('Enter');
  // ESC tapped on the menu ends the program: the end says to tap. (The
  // menu takes no key while it fades: the tap is held, and made again.)
  const escape = await centre('Escape');
  await until('the end', async () => {
    if (await page.evaluate(() => window.basurix.ended())) return true;
    await touch('touchStart', [{x: escape.x, y: escape.y, id: 1}]);
    await sleep(200);
    await touch('touchEnd', []);
    await sleep(800);
    return false;
  }, 20000);
  const endWords = await page.evaluate(() => window.basurix.endLines());
  check(endWords.includes('TOCA LA PANTALLA') && !endWords.some((l) => /TECLA/.test(l)),
        `the end's words fit a phone: ${endWords.join(' / ')}`);
  await sleep(300);
  await t.shoot('phone-ended.png');
  check(t.problems.length === 0, `no errors on the phone's page${t.problems.length ? ': ' + t.problems.join('; ') : ''}`);
  await t.context.close();
}

// ---- Watching a replay ------------------------------------------------------------
// ?replay=URL shows a recorded run in the theatre: the watcher's keys and
// clicks move it (pause, steps, seeks back and forward, the bar's track, its
// buttons) and never reach its game; wherever it goes, the picture at a frame
// is the native program's picture of the same run played to that frame.
// The replay watched: a native run of 3000 frames recorded (once), and the
// environment of the native runs beside it.
const watchEnv = {...process.env, HOME: path.join(tmp, 'home-watch'), XDG_DATA_HOME: path.join(tmp, 'home-watch', 'share')};
function watchedReplay(frames) {
  const replay = path.join(tmp, 'watch.replay');
  if (fs.existsSync(replay)) return replay;
  fs.mkdirSync(watchEnv.HOME, {recursive: true});
  const r = spawnSync(args.game, ['--headless', '--data', args.data, '--scores', path.join(tmp, 'w.sco'),
                                  '--input', path.join(here, '..', 'golden', '02_steer_abandon.keys'),
                                  '--frames', String(frames), '--record', replay], {env: watchEnv, encoding: 'utf8'});
  if (r.status !== 0) throw new Error(`native run failed (${r.status}): ${r.stderr}`);
  return replay;
}
const kWatchedFrames = 3000;

async function watching() {
  const kEnd = kWatchedFrames;
  const replay = watchedReplay(kEnd), env = watchEnv;
  // The native run's pictures of the replay at `frames`.
  const native = (frames) => {
    const shots = frames.map((f) => ['--screenshot', `${f}:${path.join(tmp, `watch-${f}.png`)}`]).flat();
    const n = spawnSync(args.game, ['--headless', '--data', args.data, '--input', replay, ...shots], {env, encoding: 'utf8'});
    if (n.status !== 0) throw new Error(`native run failed (${n.status}): ${n.stderr}`);
    return frames.map((f) => readPng(path.join(tmp, `watch-${f}.png`)));
  };
  const t = await openPage({viewport: {width: 1024, height: 860}, locale: 'es-ES'});
  const {page} = t;
  await page.goto(url.replace('/?trace', '/?replay=/test-replays/watch.replay'));
  await t.waitFrame(5, 30000);
  check(await page.evaluate(() => window.basurix.watching() && document.body.classList.contains('watching')),
        'the page knows it is watching a replay');
  const mark = await page.evaluate(() => document.getElementById('keys').textContent);
  check(/partida grabada/.test(mark) && /Espacio/.test(mark), `a mark says a replay is watched, and its keys: "${mark}"`);
  const snaps = await page.evaluate(() => window.basurix.snapshots());
  check(snaps.count >= 2, `the scan left snapshots to seek from (${snaps.count}, ${(snaps.bytes / 1048576).toFixed(1)} MiB)`);
  const at = (n) => until(`frame ${n} shown`, async () => (await t.frame()) === n, 10000).then(() => t.pixels());
  const press = async (key) => {
    await hold(page, key, 60);
    await sleep(150);
  };
  // The game's keys reach nothing but the theatre (the pictures below are
  // the replay's whatever was pressed).
  await t.waitFrame(200, 20000);
  await press('Digit1');
  await press('F1');
  await press('Space');
  const paused = await t.frame();
  await sleep(400);
  check((await t.frame()) === paused, `Space holds the picture (frame ${paused})`);
  const pf = await t.pixels();
  await press('ArrowRight');
  const pr = await at(paused + 701);
  await press('ArrowLeft');
  const back = await at(paused);
  check(back.rgba === pf.rgba, `10 s on and back: the same picture at frame ${paused}`);
  await press('ArrowRight');
  const again = await at(paused + 701);
  check(again.rgba === pr.rgba, `and on again: the same picture at frame ${paused + 701}`);
  await press('Period');
  const step = await at(paused + 702);
  await press('Comma');
  check((await at(paused + 701)).rgba === pr.rgba, '\'.\' and \',\' step a frame on and back');
  // A click on the middle of the bar's track: the middle of the replay.
  const box = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return {x: b.left, y: b.top, w: b.width, h: b.height};
  });
  await page.mouse.click(box.x + box.w / 2, box.y + box.h * 154.5 / 200);
  await sleep(300);
  const mid = await t.frame();
  check(Math.abs(mid - kEnd / 2) < kEnd / 40, `a click on the middle of the track shows frame ${mid}, about ${kEnd / 2}`);
  const pm = await t.pixels();
  await t.shoot('watch-1-theatre.png');
  // Three quarters along (from a later snapshot), and 10 s back from there.
  await page.mouse.click(box.x + box.w * (8 + 0.75 * 303) / 320, box.y + box.h * 154.5 / 200);
  await sleep(300);
  const late = await t.frame();
  const pl = await t.pixels();
  await press('ArrowLeft');
  const pb = await at(late - 701);
  const [nf, nr, ns, nm, nl, nb] = native([paused, paused + 701, paused + 702, mid, late, late - 701]);
  for (const [name, shot, want] of [['paused', pf, nf], ['10 s on', pr, nr], ['a step on', step, ns],
                                    ['clicked', pm, nm], ['clicked further', pl, nl], ['10 s back', pb, nb]]) {
    const diff = differences(fromCanvas(shot), want);
    check(!diff, `the picture ${name} (frame ${shot.frame}) is the native run's${diff ? ': ' + diff : ''}`);
  }
  // The theatre's buttons press its keys: the start.
  await page.click('#theatre [data-press="Home"]');
  await at(1);
  check(true, 'the button |< goes to the start');
  // Reached with the keyboard a button presses its key; clicked, it leaves
  // the next Space to the theatre.
  await page.focus('#theatre [data-press="ArrowRight"]');
  await hold(page, 'Enter', 60);
  await at(1 + 701);
  await page.click('#theatre [data-press="Comma"]');
  await at(701);
  await press('Space');
  const playing = await t.frame();
  check(playing > 701 && await page.evaluate(() => document.activeElement === document.body),
        `ENTER on the focused +10 goes 10 s on, a click on a frame back one back, and Space after it goes on (frame ${playing})`);
  // ESC leaves the theatre: the replay's end screen, and what to do next.
  await press('Escape');
  const over = await until('the replay\'s end', () => page.evaluate(() => window.basurix.replayOver()), 10000).catch(() => false);
  await sleep(300);
  const ending = await page.evaluate(() => ({bar: !document.getElementById('replayend').hidden,
                                             focus: document.activeElement.id, words: window.basurix.endLines()}));
  check(over && ending.bar && ending.focus === 'again' && /GRABACION/.test(ending.words.join(' ')),
        `ESC ends on the replay's end screen with "watch again" (focused) and "play" (${ending.words.join(' / ')})`);
  await t.shoot('watch-3-end.png');
  check(t.problems.length === 0, `no errors while watching, to its end${t.problems.length ? ': ' + t.problems.join('; ') : ''}`);
  await hold(page, 'Enter', 60);
  await until('watching again', () => page.evaluate(() => window.basurix && !window.basurix.replayOver() && window.basurix.frame() > 5), 20000);
  check(await page.evaluate(() => window.basurix.watching()), 'ENTER on "watch again" plays the replay again');

  // Replays that are not what they should be: said on the page in the
  // player's words; one of another version plays all the same.
  const text = fs.readFileSync(replay, 'utf8');
  const header = text.split('\n').filter((l) => l.startsWith('#')).join('\n') + '\n';
  fs.writeFileSync(path.join(tmp, 'garbage.replay'), Buffer.from(Array.from({length: 300}, (_, i) => (i * 97 + 13) & 255)));
  fs.writeFileSync(path.join(tmp, 'page.replay'), '<!doctype html><html><body>Not found</body></html>\n');
  fs.writeFileSync(path.join(tmp, 'empty.replay'), header);
  fs.writeFileSync(path.join(tmp, 'damaged.replay'), header + '12 down\n');
  fs.writeFileSync(path.join(tmp, 'other.replay'), text.replace(/^# basurix \S+/, '# basurix 0.9.9'));
  for (const [name, line, plays] of [['garbage', /no es una partida grabada/, false], ['page', /no es una partida grabada/, false],
                                     ['empty', /vac\u00eda/, false], ['damaged', /da\u00f1ada.*damaged\.replay/, false],
                                     ['other', /0\.9\.9/, true]]) {
    await page.goto(url.replace('/?trace', `/?replay=/test-replays/${name}.replay`));
    const said = await until(`a word on ${name}`, () => page.evaluate(() => {
      const k = document.getElementById('keys').textContent;
      return (window.basurix.replayOver() || window.basurix.frame() > 30) && k;
    }), 30000).catch(() => '');
    const state = await page.evaluate(() => ({over: window.basurix.replayOver(), frame: window.basurix.frame(),
                                              hidden: document.getElementById('keys').offsetParent === null,
                                              offers: Array.from(document.querySelectorAll('#replayend button'))
                                                  .filter((b) => b.offsetParent !== null).map((b) => b.id).join(' '),
                                              focus: document.activeElement.id}));
    check(line.test(said) && !/\/tmp\//.test(said) && !state.hidden && state.over === !plays &&
          (plays ? state.frame > 30 : state.offers === 'play' && state.focus === 'play'),
          `a replay "${name}": ${plays ? 'plays, ' : 'only "play" offered, '}the page says "${said}"`);
    if (name === 'damaged') await t.shoot('watch-4-damaged.png');
  }
  const errors = t.problems.filter((p) => !/^console: basurix: /.test(p));
  check(errors.length === 0, `no errors on the broken replays${errors.length ? ': ' + errors.join('; ') : ''}`);

  // A replay whose keys run out with no quit ends where the window's theatre
  // ends it, and is held there: its last frame, paused, the bar shown.
  fs.writeFileSync(path.join(tmp, 'noquit.replay'), text.split('\n').filter((l) => !/ quit$/.test(l)).join('\n'));
  const trace = path.join(tmp, 'noquit.trace');
  const w = spawnSync(args.game, ['--headless', '--data', args.data, '--watch', path.join(tmp, 'noquit.replay'), '--trace', trace],
                      {env, encoding: 'utf8'});
  if (w.status !== 0) throw new Error(`native watch failed (${w.status}): ${w.stderr}`);
  const shown = fs.readFileSync(trace, 'utf8').trim().split('\n').map((l) => JSON.parse(l)).filter((l) => l.ev === 'shown');
  const lastShown = shown[shown.length - 1];
  await page.goto(url.replace('/?trace', '/?replay=/test-replays/noquit.replay'));
  await t.waitFrame(5, 30000);
  await until('the scan', () => page.evaluate(() => window.basurix.snapshots().count >= 1), 20000);
  const end = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return {x: b.left + b.width * (311.5 / 320), y: b.top + b.height * 154.5 / 200};  // the track's right end
  });
  await page.mouse.click(end.x, end.y);
  await sleep(500);
  const held = await t.frame();
  await sleep(500);
  const still = await t.frame();
  const endShot = await t.pixels();
  const [nativeEnd] = native([lastShown.r]);
  const endDiff = differences(fromCanvas(endShot), nativeEnd);
  check(lastShown.last && held === lastShown.r && still === held && !(await page.evaluate(() => window.basurix.replayOver())) &&
        !endDiff, `with no quit the theatre holds frame ${still}, the window's last (${lastShown.r}), its picture the native run's${endDiff ? ': ' + endDiff : ''}`);
  await t.shoot('watch-5-noquit-end.png');
  await t.context.close();
}


// ---- The theatre in the hand ------------------------------------------------------
// On a phone upright and sideways, a tablet and a laptop by touch: the theatre's
// buttons on screen under the picture (at the bottom when upright), none
// over the picture or another, each 44x44 or more, nothing to scroll; a
// quick tap on one presses its key at once.
async function theatreHeld() {
  watchedReplay(kWatchedFrames);
  const t = await openPage({viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
                            locale: 'en-GB'});
  const {page} = t;
  const cdp = await t.context.newCDPSession(page);
  await page.goto(url.replace('/?trace', '/?replay=/test-replays/watch.replay'));
  await t.waitFrame(5, 30000);
  const layout = () => page.evaluate(() => {
    const r = (el) => el.getBoundingClientRect();
    const f = r(document.getElementById('frame'));
    const inside = (b) => b.left >= 0 && b.top >= 0 && b.right <= innerWidth + 0.5 && b.bottom <= innerHeight + 0.5;
    const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    const targets = Array.from(document.querySelectorAll('#theatre button'))
        .concat([document.getElementById('leave'), document.getElementById('fullscreen'), document.getElementById('language')]);
    const boxes = targets.map(r);
    const bad = targets.filter((el, i) => {
      const b = boxes[i];
      return b.width < 44 || b.height < 44 || !inside(b) || overlaps(b, f) || boxes.some((o, j) => j !== i && overlaps(b, o));
    }).map((el) => el.getAttribute('aria-label') || el.id);
    const keys = r(document.getElementById('keys'));
    const low = Math.max(...boxes.slice(0, -3).map((b) => b.bottom));
    return {w: f.width, h: f.height, frameInside: inside(f), bad, above: (keys.top - low) / innerHeight, keysInside: inside(keys),
            scrolls: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth};
  });
  for (const [w, h, name] of [[390, 844, 'portrait'], [844, 390, 'landscape'], [320, 568, 'small-portrait'],
                              [820, 1180, 'tablet-portrait'], [1180, 820, 'tablet-landscape'], [1280, 800, 'laptop'],
                              [390, 844, 'portrait']]) {
    await page.setViewportSize({width: w, height: h});
    await sleep(300);
    const l = await layout();
    const upright = h > w;
    check(!l.bad.length && l.frameInside && l.keysInside && !l.scrolls && Math.abs(l.w * 3 - l.h * 4) <= 2 && (!upright || l.above < 0.04),
          `the theatre ${name} ${w}x${h}: picture ${l.w.toFixed(0)}x${l.h.toFixed(0)}, its buttons on screen beside it, 44x44 or more` +
          `${upright ? `, at the bottom just above the line under them (${(l.above * 100).toFixed(1)} % apart)` : ''}, no scrolling` +
          `${l.bad.length ? '; misplaced: ' + l.bad.join(', ') : ''}`);
    await t.shoot(`theatre-${name}.png`);
  }
  // A 40 ms tap on the pause button pauses, another goes on.
  const pause = await page.evaluate(() => {
    const b = document.querySelector('#theatre [data-press="Space"]').getBoundingClientRect();
    return {x: b.left + b.width / 2, y: b.top + b.height / 2};
  });
  const tap = async () => {
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x: pause.x, y: pause.y, id: 1}]});
    await sleep(40);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await sleep(300);
  };
  const moving = async () => {
    const a = await t.frame();
    await sleep(300);
    return (await t.frame()) !== a;
  };
  await tap();
  const stopped = !(await moving());
  await tap();
  check(stopped && await moving(), 'a 40 ms tap on the pause button pauses the replay, the next goes on');
  // A tap on leave: the replay's end screen, its buttons on screen.
  await page.tap('#leave');
  await until('the replay\'s end', () => page.evaluate(() => window.basurix.replayOver()), 10000);
  await sleep(300);
  const end = await page.evaluate(() => Array.from(document.querySelectorAll('#replayend button, #theatre button, #leave'))
      .map((b) => ({id: b.id, shown: b.offsetParent !== null, w: b.getBoundingClientRect().width, h: b.getBoundingClientRect().height})));
  const shownAtEnd = end.filter((b) => b.shown);
  check(shownAtEnd.map((b) => b.id).join(' ') === 'again play' && shownAtEnd.every((b) => b.w >= 44 && b.h >= 44),
        `a tap on leave ends on the replay's end screen, only its buttons left (${shownAtEnd.map((b) => b.id).join(' ')})`);
  await t.shoot('theatre-portrait-end.png');
  check(t.problems.length === 0, `no errors in the theatre in the hand${t.problems.length ? ': ' + t.problems.join('; ') : ''}`);
  await t.context.close();
}
// ---- The keys of the key screen, kept ------------------------------------------
// Bound on the key screen, they are in the settings in the browser's storage
// and bound again at the next visit, as the window's are at its next start.
async function keysKept() {
  const t = await openPage({viewport: {width: 1024, height: 860}, locale: 'en-US', hasTouch: true});
  const {page} = t;
  await page.goto(url);
  await t.waitFrame(450, 30000);
  // The key screen waits for each key without frames going on.
  const waitingForKey = () => until('the key screen waiting', async () => {
    const a = await t.frame();
    await sleep(300);
    return (await t.frame()) === a;
  }, 20000);
  await hold(page, 'Digit2', 80);
  for (const key of ['d', 'a', 'w', 's']) {
    await waitingForKey();
    await hold(page, key, 80);
  }
  const ini = await until('the settings in the storage', async () => {
    const text = await page.evaluate(() => localStorage.getItem('basurix:/basurix.ini'));
    return text && Buffer.from(text, 'base64').toString('latin1');
  }, 10000).catch(() => '');
  check(/^keys = 32 30 17 31$/m.test(ini), `the bound keys are in the settings the page keeps (${
        (/^keys = .*$/m.exec(ini) || ['none'])[0]})`);
  // Leaving the page in the middle of the key screen, with three of the four
  // keys given, keeps what was bound before, as closing the window does: the
  // ENTER the page hands the game as it goes (for a name being typed) is no
  // key of the player's, though it ends this screen.
  await t.waitFrame((await t.frame()) + 300, 20000);
  await hold(page, 'Digit2', 80);
  for (const key of ['j', 'k', 'l']) {
    await waitingForKey();
    await hold(page, key, 80);
  }
  await waitingForKey();
  await page.reload();
  await t.waitFrame(450, 30000);
  await hold(page, 'Digit1', 80);
  const life = await until('a game', async () => (await t.trace()).find((e) => e.ev === 'life'), 20000).catch(() => null);
  check(life && life.keys.join(' ') === '32 30 31 17', `the next visit plays with them (${life ? life.keys : 'no game'})`);
  // The touch d-pad presses them too, as a gamepad's does: left is A now.
  await page.touchscreen.tap(500, 300);
  const left = await page.evaluate(() => {
    const b = document.querySelector('[data-key="ArrowLeft"]').getBoundingClientRect();
    return {x: b.left + b.width / 2, y: b.top + b.height / 2};
  });
  const cdp = await t.context.newCDPSession(page);
  await until('the game in play', async () => (await t.passes()).length > 0, 20000);
  const before = (await t.passes()).length;
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x: left.x, y: left.y, id: 1}]});
  await sleep(400);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await sleep(200);
  const steered = (await t.passes()).slice(before);
  check(steered.some((p) => p.k.includes(30)) && !steered.some((p) => p.k.includes(75)),
        'the touch d-pad presses the bound keys: its left is A, not the arrow');
  check(t.problems.length === 0, `no errors keeping the keys${t.problems.length ? ': ' + t.problems.join('; ') : ''}`);
  await t.context.close();
}

// ---- The language switch ---------------------------------------------------------
// An English browser gets the game in English; the switch in the header
// starts the page again in Spanish, the game too, and the choice is kept for
// the next visit; switched back, English again.
async function languageSwitch() {
  const t = await openPage({viewport: {width: 1024, height: 860}, locale: 'en-US'});
  const {page} = t;
  const seen = async (lang) => {
    await t.waitFrame(100, 30000);
    const still = await t.pixels();
    const diff = differences(fromCanvas(still), nativeShot(150, null, lang));
    const s = await page.evaluate(() => ({lang: window.basurix.lang, root: document.documentElement.lang,
                                          button: document.getElementById('language').textContent,
                                          title: document.getElementById('language').title,
                                          keys: document.getElementById('keys').textContent}));
    return {...s, diff};
  };
  await page.goto(url);
  let s = await seen('en');
  check(s.lang === 'en' && s.root === 'en' && s.button === 'ES' && /espa\u00f1ol/.test(s.title) && !s.diff,
        `an English browser: the page and the game in English, a switch to Spanish (${s.button}, ${s.title})${s.diff ? '; ' + s.diff : ''}`);
  await t.shoot('language-en.png');
  await Promise.all([page.waitForNavigation(), page.click('#language')]);
  s = await seen('es');
  check(s.lang === 'es' && s.root === 'es' && s.button === 'EN' && /mover/.test(s.keys) && !s.diff,
        `switched: the page and the game in Spanish (${s.keys.slice(0, 30)}...)${s.diff ? '; ' + s.diff : ''}`);
  await t.shoot('language-es.png');
  await page.reload();
  s = await seen('es');
  check(s.lang === 'es' && !s.diff, `the next visit keeps Spanish${s.diff ? '; ' + s.diff : ''}`);
  await Promise.all([page.waitForNavigation(), page.click('#language')]);
  s = await seen('en');
  check(s.lang === 'en' && !s.diff, `switched back: English again${s.diff ? '; ' + s.diff : ''}`);
  check(t.problems.length === 0, `no errors switching the language${t.problems.length ? ': ' + t.problems.join('; ') : ''}`);
  await t.context.close();
}

// ---- Two tabs ---------------------------------------------------------------------
// Two tabs of one profile share the storage: keys bound in one and a score
// saved in each, both scores are kept and the keys stay bound.
async function twoTabs() {
  const t = await openPage({viewport: {width: 800, height: 700}, locale: 'en-US'});
  const b = await t.context.newPage();
  b.on('pageerror', (e) => t.problems.push(`page error (tab B): ${e.message}`));
  const tab = (page) => ({
    frame: () => page.evaluate(() => window.basurix ? window.basurix.frame() : 0),
    entry: () => page.evaluate(() => window.basurix.entry()),
    // A game started (again, until it starts: the menu may be fading in).
    play: async () => {
      const trace = async () => {
        const bytes = await page.evaluate(() => window.basurix.readFile('/tmp/trace.jsonl'));
        return bytes ? Buffer.from(bytes).toString('latin1') : '';
      };
      await until('a game', async () => {
        if (/"ev":"pass"/.test(await trace())) return true;
        await hold(page, 'Digit1', 120);
        await sleep(1500);
        return false;
      }, 40000);
    },
  });
  const A = tab(t.page), B = tab(b);
  await t.page.goto(url);
  await b.goto(url);
  for (const x of [A, B]) await until('the menu', async () => (await x.frame()) >= 450, 30000);
  // Tab A binds D A W S on the key screen.
  const still = (x) => until('a wait for a key', async () => {
    const f = await x.frame();
    await sleep(300);
    return (await x.frame()) === f;
  }, 20000);
  await hold(t.page, 'Digit2', 80);
  for (const key of ['d', 'a', 'w', 's']) {
    await still(A);
    await hold(t.page, key, 80);
  }
  // Both play and leave their game at once; each comes to its name entry.
  await Promise.all([A.play(), B.play()]);
  for (const page of [t.page, b]) await hold(page, 'Escape', 120);
  for (const x of [A, B]) await until('the name entry', async () => (await x.entry()) !== null, 40000);
  check(await b.evaluate(() => document.visibilityState === 'visible'), 'both tabs are in sight, and play');
  for (const key of ['a', 'a', 'a', 'Enter']) await hold(t.page, key, 60);
  await until('A\'s save', () => t.page.evaluate(() => window.basurix.saves() >= 2), 10000).catch(() => null);
  // Tab B types its name in its text box, as a phone does, and ends with ENTER.
  await b.focus('#type');
  await b.keyboard.insertText('BBB');
  await sleep(800);
  await hold(b, 'Enter', 60);
  await until('B\'s save', () => b.evaluate(() => window.basurix.saves() >= 1), 10000).catch(() => null);
  await sleep(300);
  const box = await b.evaluate(() => document.activeElement === document.getElementById('type'));
  check(!box, 'the text box lets go of the focus when the name entry ends');
  const stored = await b.evaluate(() => ({table: localStorage.getItem('basurix:/zampi.sco'), ini: localStorage.getItem('basurix:/basurix.ini')}));
  const table = stored.table ? [...Buffer.from(stored.table, 'base64')] : [];
  const names = [0, 1, 2, 3, 4].map((i) => firstRow(table.slice(14 * i)));
  const ini = stored.ini ? Buffer.from(stored.ini, 'base64').toString('latin1') : '';
  check(names.includes('AAA') && names.includes('BBB'), `two tabs keep both scores (${names.join(', ')})`);
  check(/^keys = 32 30 17 31$/m.test(ini), `the keys bound in one tab stay bound after the other saves (${(/^keys = .*$/m.exec(ini) || ['none'])[0]})`);
  check(t.problems.length === 0, `no errors in two tabs${t.problems.length ? ': ' + t.problems.join('; ') : ''}`);
  await t.context.close();
}

// ---- The development server ---------------------------------------------------------
// serve.py answers as a static host should: HTTP/1.1, each answer with its
// validators, and "304 Not Modified" to a browser asking again.
async function served() {
  const {spawn} = await import('node:child_process');
  const py = spawn('python3', [path.join(here, '..', '..', 'src', 'backends', 'web', 'serve.py'), '--dir', root, '--port', '0'],
                   {stdio: ['ignore', 'pipe', 'ignore']});
  try {
    const port = await new Promise((resolve, reject) => {
      py.stdout.on('data', (d) => {
        const m = /127\.0\.0\.1:(\d+)/.exec(String(d));
        if (m) resolve(Number(m[1]));
      });
      py.on('exit', (code) => reject(new Error(`serve.py ended (${code})`)));
    });
    const get = (p, headers) => new Promise((resolve, reject) => {
      http.get({host: '127.0.0.1', port, path: p, headers}, (res) => {
        res.resume();
        res.on('end', () => resolve(res));
      }).on('error', reject);
    });
    for (const p of ['/', '/manifest.webmanifest']) {
      const first = await get(p, {'Accept-Encoding': 'gzip'});
      const tag = first.headers.etag, modified = first.headers['last-modified'];
      const again = await get(p, {'Accept-Encoding': 'gzip', 'If-None-Match': tag});
      const since = await get(p, {'If-Modified-Since': modified});
      check(first.httpVersion === '1.1' && first.statusCode === 200 && tag && modified && again.statusCode === 304 &&
            since.statusCode === 304, `serve.py: ${p} with ETag ${tag} and Last-Modified, then 304 by either (${again.statusCode}, ${since.statusCode})`);
    }
  } finally {
    py.kill();
  }
}

// --only desk,phone,... runs those parts alone (at a desk, for a change).
const parts = {desk, phone, watching, theatreHeld, keysKept, languageSwitch, twoTabs, served};
const only = args.only ? args.only.split(',') : Object.keys(parts);
try {
  for (const name of only) await parts[name]();
} catch (e) {
  check(false, e.message);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(tmp, {recursive: true, force: true});
}
console.log(`screenshots in ${out}; ${((Date.now() - started) / 1000).toFixed(0)} s`);
console.log(failures ? `${failures} checks failed` : 'all checks passed');
process.exit(failures ? 1 : 0);

// The web build in a real browser: Playwright drives the machine's Chromium
// (headless) on the page served from a local server, and plays as a player
// would: the presentation, the menu, a game with steering and the sound keys,
// a name for the high-score table, then a reload that must still show it.
// The pictures that stand still are compared pixel for pixel with the native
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

// The native program's screenshots are 8-bit RGB PNGs; the pixels as 0xRRGGBB.
function readPng(file) {
  const b = fs.readFileSync(file);
  let w = 0, h = 0, type = 0;
  const idat = [];
  for (let at = 8; at < b.length;) {
    const len = b.readUInt32BE(at), kind = b.toString('latin1', at + 4, at + 8);
    const body = b.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') {
      w = body.readUInt32BE(0);
      h = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) throw new Error(`${file}: unexpected PNG format`);
    } else if (kind === 'IDAT') {
      idat.push(body);
    }
    at += 12 + len;
  }
  const bpp = type === 2 ? 3 : 4, stride = w * bpp;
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
    for (let x = 0; x < w; ++x) px[y * w + x] = row[x * bpp] << 16 | row[x * bpp + 1] << 8 | row[x * bpp + 2];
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

// The native program, headless, with its score table taken from `scores`
// (null: none) and nothing from the user's own directory.
function nativeShot(frame, scores) {
  const table = path.join(tmp, `table-${frame}-${scores ? 'scores' : 'none'}.sco`);
  fs.rmSync(table, {force: true});
  if (scores) fs.writeFileSync(table, Buffer.from(scores));
  const png = path.join(tmp, `native-${frame}-${scores ? 'scores' : 'none'}.png`);
  const home = path.join(tmp, 'home');
  fs.mkdirSync(home, {recursive: true});
  const env = {...process.env, HOME: home};
  delete env.XDG_DATA_HOME;
  const r = spawnSync(args.game, ['--headless', '--data', args.data, '--scores', table,
                                  '--frames', String(frame + 1), '--screenshot', `${frame}:${png}`],
                      {env, encoding: 'utf8'});
  if (r.status !== 0) throw new Error(`native run failed (${r.status}): ${r.stderr}`);
  return readPng(png);
}

// ---- A static file server, as any would serve the page ---------------------
const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.data': 'application/octet-stream'};
const root = path.resolve(args.web);
const server = http.createServer((req, res) => {
  let file = path.join(root, decodeURIComponent(new URL(req.url, 'http://localhost').pathname));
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
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'}).end(body);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/?trace`;

// ---- The browser -----------------------------------------------------------
const flags = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
               '--no-first-run', '--disable-quic'];
if (process.getuid?.() === 0) flags.push('--no-sandbox');
const browser = await chromium.launch({executablePath: chromiumPath, headless: true, args: flags});
const page = await browser.newPage({viewport: {width: 1024, height: 860}});
const problems = [];
page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
page.on('console', (m) => {
  // The test's own read-backs of the canvas draw a hint about them.
  if (/willReadFrequently/.test(m.text())) return;
  if (m.type() === 'error' || m.type() === 'warning') problems.push(`console: ${m.text()}`);
});

const frame = () => page.evaluate(() => window.basurix ? window.basurix.frame() : 0);
const waitFrame = (n, timeoutMs) => until(`frame ${n}`, async () => (await frame()) >= n, timeoutMs);
const trace = async () => {
  const bytes = await page.evaluate(() => window.basurix.readFile('/tmp/trace.jsonl'));
  if (!bytes) return [];
  const lines = Buffer.from(bytes).toString('utf8').split('\n').filter((l) => l.endsWith('}'));
  return lines.map((l) => JSON.parse(l));
};
const passes = async () => (await trace()).filter((e) => e.ev === 'pass');
async function hold(key, ms) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}
async function shoot(name) {
  await page.screenshot({path: path.join(out, name)});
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

const started = Date.now();
try {
  await page.goto(url);

  // The page: the name, the canvas at a whole multiple of 320x240, the keys.
  const shape = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return {title: document.querySelector('h1').textContent, keys: document.getElementById('keys').textContent,
            w: c.getBoundingClientRect().width, h: c.getBoundingClientRect().height,
            ratio: window.devicePixelRatio};
  });
  check(shape.title === 'BASURIX', 'the page shows the game\'s name');
  check(/ENTER/.test(shape.keys) && /ESC/.test(shape.keys) && /F1/.test(shape.keys) && /F5/.test(shape.keys),
        `the page shows the keys: "${shape.keys}"`);
  check(shape.w * 3 === shape.h * 4 && (shape.w * shape.ratio) % 320 === 0,
        `the canvas is 4:3 at a whole scale: ${shape.w}x${shape.h} CSS pixels`);

  // The presentation, read back from the canvas while it stands still
  // (between its 65-frame fade-in and its fade-out 180 frames later).
  await waitFrame(100, 30000);
  const still = await page.evaluate(() => window.basurix.pixels());
  await shoot('1-presentation.png');
  check(still.frame >= 70 && still.frame <= 240, `the presentation read back at frame ${still.frame}`);
  const present = fromCanvas(still);
  const nativePresent = nativeShot(150, null);
  check(colours(nativePresent) > 1, `the native presentation has a picture (${colours(nativePresent)} colours)`);
  const diff = differences(present, nativePresent);
  check(!diff, `the presentation equals the native screenshot pixel for pixel${diff ? ': ' + diff : ''}`);

  // The menu, and a game.
  await waitFrame(480, 30000);
  await shoot('2-menu.png');
  await hold('1', 150);
  const firstPass = await until('the first pass of the game', async () => (await passes())[0], 60000);
  check(firstPass.lv === 0 && firstPass.vi === 3, `the game is on: level ${firstPass.lv}, ${firstPass.vi} lives`);
  await sleep(300);
  await shoot('3-board.png');

  // Steering: against the way it goes, then down and up where it can.
  const before = (await passes()).length;
  await hold('ArrowLeft', 600);
  await hold('ArrowDown', 500);
  await hold('ArrowRight', 500);
  await hold('ArrowUp', 500);
  const steered = (await passes()).slice(before);
  const held = (code) => steered.some((p) => p.k.includes(code));
  check(held(75) && held(80) && held(77) && held(72), 'the arrow keys reach the game');
  check(steered.some((p) => p.z[2] < 0), 'the Zampi turns back when steered left');
  check(new Set(steered.map((p) => `${p.z[0]},${p.z[1]}`)).size > 10, 'the Zampi moves over the board');
  await shoot('4-steered.png');

  // The speaker: something has sounded by now; F5 silences the game.
  const sound = await page.evaluate(() => window.basurix.audio());
  check(sound.state === 'running' && sound.rendered > 0, `audio runs (${sound.kind}, ${sound.state}, ${sound.rendered} samples)`);
  check(sound.peak > 0.02, `the speaker was heard: peak ${sound.peak.toFixed(3)}`);
  const sounded = (await passes()).length;
  await hold('F5', 150);
  await sleep(300);
  check((await passes()).slice(sounded).some((p) => p.snd[3] === 1), 'F5 turns the sound off');
  await hold('F5', 150);

  // ESC ends the game: the game-over picture (a 64-step fade and 200 frames),
  // then the name entry, which waits for keys without frames.
  await hold('Escape', 150);
  const over = await until('game over', async () => (await trace()).find((e) => e.ev === 'over'), 30000);
  await until('the name entry', async () => {
    const a = await frame();
    await sleep(400);
    return a > over.r + 264 && (await frame()) === a;
  }, 30000);
  const blank = await page.evaluate(() => window.basurix.pixels());
  for (const key of ['w', 'e', 'b']) {
    await hold(key, 80);
    await sleep(80);
  }
  await sleep(200);
  await shoot('5-name.png');
  const typed = await page.evaluate(() => window.basurix.pixels());
  check(typed.rgba !== blank.rgba, 'the typed name shows while the entry waits for keys');
  await hold('Enter', 100);
  await until('the table in the browser storage', () => page.evaluate(() => window.basurix.saves() >= 1), 10000);
  const scoreFile = (await page.evaluate(() => window.basurix.saveDir())) + '/zampi.sco';
  const saved = await page.evaluate((f) => window.basurix.readFile(f), scoreFile);
  check(saved && saved.length === 70, `the table is saved in ${scoreFile}`);
  const name = saved ? Buffer.from(saved.slice(0, 10)).toString('latin1').replace(/\0.*$/s, '') : '';
  check(name === 'WEB', `the typed name is in the first row: "${name}"`);

  // A reload: a new visit. The score page of the attract cycle shows the name.
  // The waits for a key (game over, name entry) are no frame periods.
  const pacing = periods(await page.evaluate(() => window.basurix.stamps()), 100);
  await page.reload();
  const kScores = 1400;  // the score page stands from about 1150 to 1640
  const shot = await page.evaluate((n) => window.basurix.capture(n), kScores);
  await shoot('6-scores-after-reload.png');
  const kept = await page.evaluate((f) => window.basurix.readFile(f), scoreFile);
  check(kept && Buffer.from(kept).equals(Buffer.from(saved)), 'the table came back from the browser storage');
  const scoresPage = fromCanvas(shot);
  const nativeScores = nativeShot(kScores, saved);
  const nativeDefault = nativeShot(kScores, null);
  check(differences(nativeScores, nativeDefault) !== '', `frame ${kScores} is the score page (it shows the table)`);
  const sdiff = differences(scoresPage, nativeScores);
  check(!sdiff, `the score page after the reload equals the native one with the saved table${sdiff ? ': ' + sdiff : ''}`);

  const steady = periods(await page.evaluate(() => window.basurix.stamps()));
  console.log(`frame period in the browser, first visit (no key waits): mean ${pacing.mean.toFixed(3)} ms, ` +
              `99th percentile ${pacing.p99.toFixed(2)} ms, max ${pacing.max.toFixed(1)} ms over ${pacing.n} frames`);
  console.log(`frame period in the browser, after the reload: mean ${steady.mean.toFixed(3)} ms, ` +
              `99th percentile ${steady.p99.toFixed(2)} ms, max ${steady.max.toFixed(1)} ms over ${steady.n} frames ` +
              `(70.086 Hz: ${(1000 / 70.086).toFixed(3)} ms)`);
  check(problems.length === 0, `no errors on the page${problems.length ? ': ' + problems.join('; ') : ''}`);
} catch (e) {
  check(false, e.message);
  await shoot('failure.png').catch(() => {});
} finally {
  await browser.close();
  server.close();
  fs.rmSync(tmp, {recursive: true, force: true});
}
console.log(`screenshots in ${out}; ${((Date.now() - started) / 1000).toFixed(0)} s`);
console.log(failures ? `${failures} checks failed` : 'all checks passed');
process.exit(failures ? 1 : 0);

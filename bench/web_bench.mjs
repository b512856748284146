// Web page benchmark: what a first visit fetches on the wire, served as
// `make web-serve` serves it (src/backends/web/serve.py: the gzipped copies), and
// how the page hands pictures to the screen: the intervals between the
// pictures drawn at the screen's refresh (requestAnimationFrame), how many
// game frames each one moved on, and the game's own frame pacing beside it;
// and the theatre on a replay of all 20 levels (bench/seek_bench.cpp's): how
// long its scan takes, the memory its snapshots keep, and the time from a
// click on the bar's track to the picture of the frame it seeks.
// Headless Chromium from Debian, driven by tests/web's playwright-core.
//
//   node bench/web_bench.mjs [WEB_DIR]      (default build/web; make web first)
//
// BENCH_SECONDS (default 20): how long the attract loop is watched.
// Prints figures; asserts nothing.
import {spawn} from 'node:child_process';
import http from 'node:http';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// The replay of bench/seek_bench.cpp: the cheat mode, the Zampi immune and
// steering round each board for 6000 frames, two lives lost, each level
// cleared with the cheat key 4, ESC at the end.
function twentyLevels() {
  const e = [];
  const key = (at, down, code) => e.push(`${at} ${down ? 'down' : 'up'} ${code}`);
  for (const k of [37, 50, 25]) key(440, true, k);
  for (const k of [37, 50, 25]) key(442, false, k);
  key(445, true, 2);
  key(446, false, 2);
  const turns = [77, 80, 75, 72];
  let f = 1000, immune = true;
  key(f, true, 57);
  for (let level = 0; level < 20; ++level) {
    const end = f + 6000;
    for (let i = 0; f < end; ++i) {
      const d = turns[i % 4];
      key(f, true, d);
      f += 60 + 17 * (i % 7);
      key(f, false, d);
      if ((level === 1 || level === 4) && i === 20 && immune) key(f, false, 57), immune = false;
      if (i === 22 && !immune) key(f, true, 57), immune = true;
    }
    key(f, true, 5);
    key(f + 1, false, 5);
    f += 400;
  }
  key(f, false, 57);
  key(f, true, 1);
  key(f + 1, false, 1);
  f += 600;
  key(f, true, 28);
  key(f + 1, false, 28);
  return e.join('\n') + `\n${f + 2000} quit\n`;
}
const web = path.resolve(process.argv[2] || path.join(here, '..', 'build', 'web'));
const seconds = Number(process.env.BENCH_SECONDS || 20);
if (!fs.existsSync(path.join(web, 'index.html'))) {
  console.error(`web_bench: no page in ${web} (make web)`);
  process.exit(2);
}
let chromium;
try {
  ({chromium} = createRequire(path.join(here, '..', 'tests', 'web', 'package.json'))('playwright-core'));
} catch {
  console.error('web_bench: no playwright-core (npm ci in tests/web; scripts/setup test runs it)');
  process.exit(2);
}

// The page's own server on a free port of the loopback.
const server = spawn('python3', [path.join(here, '..', 'src', 'backends', 'web', 'serve.py'), '--dir', web, '--port', '0'],
                     {stdio: ["ignore", "pipe", "ignore"]});
const url = await new Promise((resolve, reject) => {
  let text = '';
  server.stdout.on('data', (d) => {
    text += d;
    const m = /http:\/\/[0-9.]+:\d+\//.exec(text);
    if (m) resolve(m[0]);
  });
  server.on('exit', (code) => reject(new Error(`serve.py ended (${code})`)));
});

const args = ['--disable-background-networking', '--disable-component-update', '--no-first-run'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({executablePath: process.env.BASURIX_CHROMIUM || '/usr/bin/chromium',
                                       headless: true, args});
try {
  // ---- On the wire: a first visit, without the offline worker's own copy.
  const context = await browser.newContext({viewport: {width: 1024, height: 860}, serviceWorkers: 'block'});
  const page = await context.newPage();
  const fetched = [];
  page.on('requestfinished', (r) => fetched.push(r));
  const t0 = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => window.basurix && window.basurix.frame() >= 1, null, {timeout: 30000});
  const firstFrame = Date.now() - t0;
  await page.waitForTimeout(500);
  let wire = 0, counted = 0;
  const rows = [];
  for (const r of fetched) {
    const sizes = await r.sizes();
    const name = new URL(r.url()).pathname.slice(1) || '(the page)';
    const kind = /\.(html|js|wasm|data)$/.test(name) || name === '(the page)';
    rows.push([name, sizes.responseBodySize, (await r.response()).headers()['content-encoding'] || 'none']);
    wire += sizes.responseBodySize + sizes.responseHeadersSize;
    if (kind) counted += sizes.responseBodySize;
  }
  console.log(`web benchmark: ${web}, served by serve.py, Chromium headless, ${seconds} s of the attract loop`);
  console.log('\n== a first visit on the wire (bodies as sent)');
  for (const [name, size, enc] of rows) console.log(`  ${String(size).padStart(8)} B  ${enc.padEnd(5)} ${name}`);
  console.log(`  html, js, wasm and data: ${(counted / 1024).toFixed(1)} KiB (goal <= 150 KiB); ` +
              `everything with headers: ${(wire / 1024).toFixed(1)} KiB in ${rows.length} requests`);
  console.log(`  first frame on the canvas ${firstFrame} ms after the page was asked for (the data made in the page)`);

  // ---- The screen: pictures drawn at the refresh, against the game's frames.
  await page.waitForTimeout(seconds * 1000);
  const {draws, stamps} = await page.evaluate(() => ({draws: window.basurix.draws(), stamps: window.basurix.stamps()}));
  const stats = (d) => {
    d.sort((a, b) => a - b);
    const at = (q) => d[Math.min(d.length - 1, Math.floor(d.length * q))] ?? 0;
    const mean = d.reduce((s, v) => s + v, 0) / Math.max(1, d.length);
    return `mean ${mean.toFixed(3)} ms, median ${at(0.5).toFixed(2)}, 99th percentile ${at(0.99).toFixed(2)}, ` +
           `max ${(d[d.length - 1] ?? 0).toFixed(1)} over ${d.length}`;
  };
  // Only the frames after the presentation: the attract loop's steady state.
  const steady = (list) => list.filter((s) => s[0] > 330);
  const drawList = steady(draws), stampList = steady(stamps);
  const drawGaps = [], moved = {};
  for (let i = 1; i < drawList.length; ++i) {
    drawGaps.push(drawList[i][1] - drawList[i - 1][1]);
    const n = drawList[i][0] - drawList[i - 1][0];
    moved[n] = (moved[n] || 0) + 1;
  }
  const frameGaps = [];
  for (let i = 1; i < stampList.length; ++i)
    if (stampList[i][0] === stampList[i - 1][0] + 1) frameGaps.push(stampList[i][1] - stampList[i - 1][1]);
  console.log('\n== pictures handed to the screen (one per refresh at most)');
  console.log(`  interval between pictures drawn: ${stats(drawGaps)}`);
  console.log(`  game frames per picture: ${Object.entries(moved).map(([n, c]) => `${n}: ${c}`).join(', ')}`);
  console.log(`  the game's frame period: ${stats(frameGaps)} (70.086 Hz: ${(1000 / 70.086).toFixed(3)} ms)`);
  await context.close();

  // ---- The theatre: the replay served from beside the page.
  const replay = twentyLevels();
  const side = http.createServer((req, res) => {
    res.writeHead(200, {'Content-Type': 'text/plain', 'Access-Control-Allow-Origin': '*'}).end(replay);
  });
  await new Promise((resolve) => side.listen(0, '127.0.0.1', resolve));
  const watch = await browser.newContext({viewport: {width: 1024, height: 860}, serviceWorkers: 'block'});
  const tp = await watch.newPage();
  const t1 = Date.now();
  await tp.goto(`${url}?replay=http://127.0.0.1:${side.address().port}/twenty.replay`);
  await tp.waitForFunction(() => window.basurix && window.basurix.frame() >= 2, null, {timeout: 60000});
  const scanned = Date.now() - t1;
  const snaps = await tp.evaluate(() => window.basurix.snapshots());
  await tp.keyboard.press('Space');
  await tp.waitForTimeout(300);
  const seeks = [];
  for (let i = 0; i < 60; ++i) {
    const x = 8 + ((i * 7919) % 303);  // along the whole track, in no order
    seeks.push(await tp.evaluate(async (x) => {
      const c = document.getElementById('screen'), b = c.getBoundingClientRect();
      const at = {clientX: b.left + (x + 0.5) * b.width / 320, clientY: b.top + 154.5 * b.height / 200, bubbles: true};
      const was = window.basurix.frame(), t = performance.now();
      c.dispatchEvent(new PointerEvent('pointerdown', {...at, buttons: 1}));
      c.dispatchEvent(new PointerEvent('pointerup', {...at, buttons: 0}));
      for (;;) {
        await new Promise((r) => setTimeout(r, 1));
        const s = window.basurix.stamps(), last = s[s.length - 1];
        if (last[0] !== was && last[1] > t) return last[1] - t;
        if (performance.now() - t > 5000) return 5000;
      }
    }, x));
  }
  await watch.close();
  side.close();
  const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  seeks.sort((a, b) => a - b);
  console.log(`\n== the theatre, a replay of all 20 levels (${replay.split('\n').length} lines), load ${load}`);
  console.log(`  first frame shown ${scanned} ms after the page was asked for (the data made, the replay scanned)`);
  console.log(`  snapshots: ${snaps.count}, ${(snaps.bytes / 1048576).toFixed(1)} MiB`);
  console.log(`  a click on the track to its frame's picture: median ${seeks[seeks.length >> 1].toFixed(1)} ms, ` +
              `range ${seeks[0].toFixed(1)} .. ${seeks[seeks.length - 1].toFixed(1)} ms over ${seeks.length} (goal < 100)`);
} finally {
  await browser.close();
  server.kill();
}

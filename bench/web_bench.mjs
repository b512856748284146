// Web page benchmark: what a first visit fetches on the wire, served as
// `make web-serve` serves it (src/pc/web/serve.py: the gzipped copies), and
// how the page hands pictures to the screen: the intervals between the
// pictures drawn at the screen's refresh (requestAnimationFrame), how many
// game frames each one moved on, and the game's own frame pacing beside it.
// Headless Chromium from Debian, driven by tests/web's playwright-core.
//
//   node bench/web_bench.mjs [WEB_DIR]      (default build/web; make web first)
//
// BENCH_SECONDS (default 20): how long the attract loop is watched.
// Prints figures; asserts nothing.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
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
const server = spawn('python3', [path.join(here, '..', 'src', 'pc', 'web', 'serve.py'), '--dir', web, '--port', '0'],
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
} finally {
  await browser.close();
  server.kill();
}

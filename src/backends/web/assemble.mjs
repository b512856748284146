// Puts the page together from what Emscripten linked (the stage directory):
// the game's files named by a hash of their contents, so that a server may
// keep them for a year and a new build never meets an old file; the page
// (index.html) that names them, with the version; the service worker with
// the list of files to keep for offline play; the web app manifest and its
// icons, drawn from the game's own Zampi; and a gzipped copy of each file
// for servers that send them so (make web-serve, a static host).
//
//   node assemble.mjs --stage DIR --out DIR --src DIR --version-header FILE --data DIR
import {spawnSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const need of ['stage', 'out', 'src', 'version-header', 'data']) {
  if (!args[need]) {
    console.error(`assemble: --${need} is missing`);
    process.exit(2);
  }
}
const read = (dir, name) => fs.readFileSync(path.join(dir, name));
const version = (/#define BASURIX_VERSION "([^"]*)"/.exec(fs.readFileSync(args['version-header'], 'utf8')) || [])[1];
if (!version) {
  console.error(`assemble: no BASURIX_VERSION in ${args['version-header']}`);
  process.exit(1);
}

// A fresh directory: no file of an earlier build lingers.
fs.rmSync(args.out, {recursive: true, force: true});
fs.mkdirSync(args.out, {recursive: true});
const write = (name, bytes) => fs.writeFileSync(path.join(args.out, name), bytes);

// ---- The files named by their contents -----------------------------------------
const files = {};  // the name the page asks for -> the name served
function versioned(name, bytes, served) {
  const hash = crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 12);
  const ext = path.extname(served);
  files[name] = `${path.basename(served, ext)}.${hash}${ext}`;
  write(files[name], bytes);
}
versioned('index.wasm', read(args.stage, 'index.wasm'), 'basurix.wasm');
versioned('speaker.wasm', read(args.stage, 'speaker.wasm'), 'speaker.wasm');
versioned('speaker-worklet.js', read(args.src, 'speaker-worklet.js'), 'speaker-worklet.js');
// Emscripten's script keeps its local names: Terser (Debian's node-terser)
// shortens them, a sixth of the script. Names at the top stay: the page
// (Module, BasurixPage) and the wasm's imports are reached by them.
let terser;
try {
  terser = createRequire(import.meta.url)('terser');
} catch {
  console.error('assemble: no terser (scripts/setup web installs Debian\'s node-terser)');
  process.exit(1);
}
const script = await terser.minify(read(args.stage, 'index.js').toString('utf8'),
                                   {compress: {passes: 2}, mangle: {toplevel: false}, format: {comments: false}});
versioned('index.js', Buffer.from(script.code), 'basurix.js');

// ---- Icons: the Zampi of the sprite sheet on black -------------------------------
// Cell 8 of sprite.raw (320x200, 16x20 cells: the Zampi facing us, as the
// presentation shows it) under NIVEL.PAL (6-bit).
const sheet = read(args.data, 'sprite.raw'), palette = read(args.data, 'NIVEL.PAL');
function png(w, h, rgb) {
  const crcTable = new Int32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c;
  });
  const crc = (b) => {
    let c = -1;
    for (const x of b) c = crcTable[(c ^ x) & 255] ^ (c >>> 8);
    return (c ^ -1) >>> 0;
  };
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), body])));
    return Buffer.concat([head, body, tail]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  const raw = Buffer.alloc(h * (w * 3 + 1));
  for (let y = 0; y < h; ++y) rgb.copy(raw, y * (w * 3 + 1) + 1, y * w * 3, (y + 1) * w * 3);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
                        chunk('IDAT', zlib.deflateSync(raw, {level: 9})), chunk('IEND', Buffer.alloc(0))]);
}
function icon(size) {
  const cellX = 128, cellY = 0, cw = 16, ch = 20;
  const scale = Math.floor(size * 0.66 / ch);  // inside the round mask of a launcher
  const x0 = Math.floor((size - cw * scale) / 2), y0 = Math.floor((size - ch * scale) / 2);
  const rgb = Buffer.alloc(size * size * 3);
  for (let y = 0; y < ch * scale; ++y) {
    for (let x = 0; x < cw * scale; ++x) {
      const v = sheet[(cellY + Math.floor(y / scale)) * 320 + cellX + Math.floor(x / scale)];
      if (!v) continue;
      const at = ((y0 + y) * size + x0 + x) * 3;
      for (let k = 0; k < 3; ++k) rgb[at + k] = (palette[3 * v + k] * 255 + 31) / 63;
    }
  }
  return png(size, size, rgb);
}
write('icon-192.png', icon(192));
write('icon-512.png', icon(512));

// ---- The manifest, the page and its worker ------------------------------------------
write('manifest.webmanifest', JSON.stringify({
  name: 'BASURIX', short_name: 'BASURIX',
  description: 'A maze game of the 1990s \u00b7 Un juego de laberintos de los a\u00f1os 90',
  start_url: './', scope: './', display: 'fullscreen', orientation: 'landscape',
  background_color: '#000000', theme_color: '#000000',
  // The Zampi sits well inside the middle 80 %: the same pictures serve a
  // launcher's round or square mask.
  icons: ['any', 'maskable'].flatMap((purpose) => [192, 512].map((s) =>
      ({src: `icon-${s}.png`, sizes: `${s}x${s}`, type: 'image/png', purpose}))),
}, null, 2) + '\n');

const escape = (s) => s.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
const served = Object.assign({'sw.js': 'sw.js'}, files);
// The page's comments are for its readers, not its players: the style's and
// the markup's are left out of what is served.
let html = read(args.stage, 'index.html').toString('utf8')
    .replace(/<style>[\s\S]*?<\/style>/, (style) => style.replace(/\/\*[\s\S]*?\*\/\n?/g, ''))
    .replace(/<!--[\s\S]*?-->\n?/g, '')
    .replace('%VERSION%', escape(version))
    .replace('%FILES%', `<script>var Module = {files: ${JSON.stringify(served)},\n` +
             `  locateFile: function (name) { return Module.files[name] || name; }};</script>`)
    .replace(/src="index\.js"/, `src="${files['index.js']}"`);
write('index.html', html);

// The page once, by the address it is visited at ('./'; the worker answers
// every address of the page with it). The icons are kept as the browser asks
// for them: it asks for the page's own as the worker starts, and fetching it
// then as well would fetch it twice.
const offline = ['./', 'manifest.webmanifest', ...Object.values(files)];
write('sw.js', read(args.src, 'sw.js').toString('utf8')
    .replace('%CACHE%', `basurix-${version}`).replace('%FILES%', JSON.stringify(offline)));

// ---- Gzipped copies ----------------------------------------------------------------
// Zopfli (Debian's zopfli) writes gzip that any browser reads, a twentieth
// smaller than gzip -9; without it, gzip -9.
const zopfli = spawnSync('zopfli', ['-h']).error ? null : 'zopfli';
if (!zopfli) console.log('assemble: no zopfli (scripts/setup web installs it): gzip -9 instead');
let wire = 0, plain = 0;
for (const name of fs.readdirSync(args.out)) {
  if (name.endsWith('.png')) continue;  // compressed already
  const file = path.join(args.out, name);
  let gz;
  if (zopfli) {
    const r = spawnSync(zopfli, ['-c', file], {maxBuffer: 64 << 20});
    if (r.status !== 0) {
      console.error(`assemble: zopfli failed on ${name}: ${r.stderr}`);
      process.exit(1);
    }
    gz = r.stdout;
  } else {
    gz = zlib.gzipSync(fs.readFileSync(file), {level: 9});
  }
  write(name + '.gz', gz);
  // What a first visit fetches: the page, its script and modules.
  if (/\.(html|js|wasm)$/.test(name) && name !== 'sw.js') {
    wire += gz.length;
    plain += zlib.gzipSync(fs.readFileSync(file), {level: 9}).length;
  }
}
console.log(`assemble: BASURIX ${version} in ${args.out}: the page is ${(wire / 1024).toFixed(1)} KiB ` +
            `gzipped as served (${(plain / 1024).toFixed(1)} KiB with gzip -9)`);

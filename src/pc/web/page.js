// The page's side of the web backend: the canvas, the keyboard, the speaker
// through Web Audio and the browser's storage. web_backend.cpp calls into
// BasurixPage; window.basurix lets the browser test look in.
var BasurixPage = (function () {
  'use strict';

  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', {alpha: false});
  var image = null;
  var scriptUrl = (document.currentScript && document.currentScript.src) || location.href;
  function near(name) { return new URL(name, scriptUrl).href; }

  // ---- Display -------------------------------------------------------------
  // The picture is 4:3 whatever its pixel count (a 320x200 pixel is 1.2 times
  // taller than wide), at the largest whole multiple of 320x240 device pixels
  // that fits between the title and the line of keys.
  function layout() {
    var ratio = window.devicePixelRatio || 1;
    var used = 0;
    var children = document.body.children;
    for (var i = 0; i < children.length; ++i) {
      var el = children[i];
      if (el === canvas || el.tagName === 'SCRIPT') continue;
      var style = getComputedStyle(el);
      used += el.getBoundingClientRect().height + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
    }
    var w = window.innerWidth * ratio;
    var h = Math.max(0, window.innerHeight - used) * ratio;
    var scale = Math.floor(Math.min(w / 320, h / 240));
    var cssW, cssH;
    if (scale >= 1) {
      cssW = 320 * scale / ratio;
      cssH = 240 * scale / ratio;
    } else {  // a window smaller than the picture: fit it as it comes
      var fit = Math.min(w / 320, h / 240);
      cssW = Math.max(1, 320 * fit / ratio);
      cssH = Math.max(1, 240 * fit / ratio);
    }
    canvas.style.width = cssW + 'px';
    canvas.style.height = cssH + 'px';
  }
  window.addEventListener('resize', layout);
  layout();

  var frame = 0;
  // Time stamps (performance.now(), ms) of the presented frames, with their
  // numbers, for the pacing figures; the last 65536.
  var kStamps = 65536;
  var stampTime = new Float64Array(kStamps);
  var stampFrame = new Float64Array(kStamps);
  var stamps = 0;
  var captures = {};

  function pixelsBase64() {
    var data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    var parts = [];
    for (var i = 0; i < data.length; i += 0x8000)
      parts.push(String.fromCharCode.apply(null, data.subarray(i, i + 0x8000)));
    return {w: canvas.width, h: canvas.height, frame: frame, rgba: btoa(parts.join(''))};
  }

  // `retrace`: the game waited for this frame; else the picture is shown
  // again while the game polls the keys (its frame number stays).
  function present(rgba, w, h, number, retrace) {
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      image = null;
    }
    if (!image) image = context.createImageData(w, h);
    image.data.set(rgba);
    context.putImageData(image, 0, 0);
    if (!retrace) return;
    frame = number;
    stampTime[stamps % kStamps] = performance.now();
    stampFrame[stamps % kStamps] = number;
    ++stamps;
    var waiting = captures[number];
    if (waiting) {
      delete captures[number];
      var shot = pixelsBase64();
      waiting.forEach(function (resolve) { resolve(shot); });
    }
  }

  // ---- Keyboard --------------------------------------------------------------
  var scanOf = new Map();  // KeyboardEvent.code -> set-1 code (0xE0nn: prefixed)
  var held = new Map();
  var bytes = [];
  var ended = false;

  function send(scan, down) {
    if (scan & 0xE000) bytes.push(0xE0);
    bytes.push((scan & 0x7F) | (down ? 0 : 0x80));
  }

  function onKey(e, down) {
    if (down) startAudio();
    if (ended) {  // the program has ended: a key starts it again
      if (down) location.reload();
      return;
    }
    var scan = scanOf.get(e.code);
    if (scan === undefined) return;
    // The page neither scrolls nor takes the game's keys (F1, F5, Tab,
    // Backspace, space, the arrows); the browser keeps its shortcuts with
    // Ctrl or Cmd, full screen (F11) and its tools (F12).
    if (!e.ctrlKey && !e.metaKey && e.code !== 'F11' && e.code !== 'F12') e.preventDefault();
    if (down) {
      held.set(e.code, scan);  // an auto-repeat is the make code again
    } else {
      if (!held.has(e.code)) return;
      held.delete(e.code);
    }
    send(scan, down);
  }
  window.addEventListener('keydown', function (e) { onKey(e, true); }, true);
  window.addEventListener('keyup', function (e) { onKey(e, false); }, true);
  // Keys let go of while the page is not looking must not stay down in the game.
  function releaseAll() {
    held.forEach(function (scan) { send(scan, false); });
    held.clear();
  }
  window.addEventListener('blur', releaseAll);
  // A hidden page gets its timers a second apart: the game all but stops, and
  // so must its note.
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) releaseAll();
    if (audio) document.hidden ? audio.suspend() : audio.resume();
  });
  window.addEventListener('pointerdown', startAudio);

  // ---- Speaker -------------------------------------------------------------
  // The same synthesis as the native build (speaker.wasm), in the audio thread
  // where the browser has AudioWorklet, else in a ScriptProcessor. Browsers let
  // a page make sound only after a key press or a click: it starts there.
  var speakerHz = 0;
  var audio = null;
  var worklet = null;
  var mainSynth = null;
  var synthBytes = fetch(near('speaker.wasm')).then(function (r) {
    if (!r.ok) throw new Error('speaker.wasm: ' + r.status);
    return r.arrayBuffer();
  });
  synthBytes.catch(function () {});

  function instantiateSynth(bytes) {
    return WebAssembly.compile(bytes).then(function (module) {
      var imports = {};
      WebAssembly.Module.imports(module).forEach(function (imp) {
        (imports[imp.module] = imports[imp.module] || {})[imp.name] = function () { return 0; };
      });
      return WebAssembly.instantiate(module, imports);
    });
  }

  function startAudio() {
    if (audio) return;
    var AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    try {
      audio = new AudioContextClass({latencyHint: 'interactive', sampleRate: 48000});
    } catch (e) {
      audio = new AudioContextClass();
    }
    if (audio.resume) audio.resume();
    synthBytes.then(function (bytes) {
      if (audio.audioWorklet && typeof AudioWorkletNode === 'function') {
        return audio.audioWorklet.addModule(near('speaker-worklet.js')).then(function () {
          worklet = new AudioWorkletNode(audio, 'basurix-speaker', {
            numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
            processorOptions: {wasm: bytes, hz: speakerHz}});
          worklet.connect(audio.destination);
        });
      }
      return instantiateSynth(bytes).then(function (instance) {
        var x = instance.exports;
        if (x._initialize) x._initialize();
        x.basurix_speaker_start(audio.sampleRate);
        x.basurix_speaker_frequency(speakerHz);
        mainSynth = {exports: x, peak: 0, rendered: 0};
        var node = audio.createScriptProcessor(512, 0, 1);  // about 10 ms
        node.onaudioprocess = function (e) {
          var out = e.outputBuffer.getChannelData(0);
          out.set(new Float32Array(x.memory.buffer, x.basurix_speaker_render(out.length), out.length));
          for (var i = 0; i < out.length; ++i) mainSynth.peak = Math.max(mainSynth.peak, Math.abs(out[i]));
          mainSynth.rendered += out.length;
        };
        node.connect(audio.destination);
      });
    }).catch(function (e) { console.warn('basurix: no sound: ' + e); });
  }

  function speaker(hz) {
    speakerHz = hz;
    if (worklet) worklet.port.postMessage({hz: hz});
    else if (mainSynth) mainSynth.exports.basurix_speaker_frequency(hz);
  }

  function audioStats() {
    if (worklet) {
      return new Promise(function (resolve) {
        worklet.port.onmessage = function (e) { resolve(Object.assign({kind: 'worklet', state: audio.state}, e.data)); };
        worklet.port.postMessage({stats: true});
      });
    }
    if (mainSynth) {
      var s = {kind: 'script', state: audio.state, peak: mainSynth.peak, rendered: mainSynth.rendered};
      mainSynth.peak = 0;
      return Promise.resolve(s);
    }
    return Promise.resolve({kind: 'none', state: audio ? audio.state : 'none'});
  }

  // ---- Storage -------------------------------------------------------------
  // The score table's directory lives in IndexedDB: read back before the game
  // starts, written out after every save.
  var saveDir = null;
  var syncing = false;
  var again = false;
  var saves = 0;

  function mountSaves(dir) {
    return new Promise(function (resolve) {
      try {
        FS.mkdirTree(dir);
        FS.mount(IDBFS, {}, dir);
        saveDir = dir;
        FS.syncfs(true, function (err) {
          if (err) console.warn('basurix: the high scores of earlier visits cannot be read: ' + err);
          resolve();
        });
      } catch (e) {
        console.warn('basurix: no storage for the high scores: ' + e);
        resolve();
      }
    });
  }

  function persist() {
    if (!saveDir) return;
    if (syncing) {  // one write-out at a time; the last save goes out after it
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('basurix: the high scores cannot be kept: ' + err);
      else ++saves;
      if (again) {
        again = false;
        persist();
      }
    });
  }

  // ---- The browser test's window into the page ------------------------------
  window.basurix = {
    frame: function () { return frame; },
    // [[frame, ms], ...] of the last presented frames.
    stamps: function () {
      var n = Math.min(stamps, kStamps), out = [];
      for (var i = stamps - n; i < stamps; ++i) out.push([stampFrame[i % kStamps], stampTime[i % kStamps]]);
      return out;
    },
    // The canvas as it is now, or as it is drawn for frame `n`.
    pixels: function () { return pixelsBase64(); },
    capture: function (n) {
      return new Promise(function (resolve) { (captures[n] = captures[n] || []).push(resolve); });
    },
    readFile: function (path) {
      try { return Array.from(FS.readFile(path)); } catch (e) { return null; }
    },
    saveDir: function () { return saveDir; },
    saves: function () { return saves; },
    audio: audioStats,
    ended: function () { return ended; }
  };

  return {
    present: present,
    defineKey: function (code, scan) { scanOf.set(code, scan); },
    nextKey: function () { return bytes.length ? bytes.shift() : -1; },
    speaker: speaker,
    mountSaves: mountSaves,
    persist: persist,
    ended: function () {
      ended = true;
      releaseAll();
      bytes.length = 0;
    },
    fail: function (what) {
      var line = document.getElementById('keys');
      if (line) line.textContent = 'BASURIX no puede seguir: ' + what;
    }
  };
})();

Module['onAbort'] = function (what) { BasurixPage.fail(what); };
// The page's address gives the program its command line: ?trace writes the
// game's trace, for the browser test.
Module['arguments'] = new URLSearchParams(location.search).has('trace') ? ['--trace', '/tmp/trace.jsonl'] : [];

// The page's side of the web backend: the canvas, the keyboard, the touch
// controls, gamepads, full screen, the speaker through Web Audio, the
// browser's storage and the offline cache. web_backend.cpp calls into
// BasurixPage; window.basurix lets the browser test and the benchmark look in.
var BasurixPage = (function () {
  'use strict';

  var root = document.documentElement;
  var version = root.getAttribute('data-version') || 'dev';
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', {alpha: false});
  var frameBox = document.getElementById('frame');
  var overlay = document.getElementById('overlay');
  var typeBox = document.getElementById('type');
  // The page's files by their plain names; their served names carry their
  // contents' hash (index.html lists them).
  function near(name) { return Module['locateFile'] ? Module['locateFile'](name, '') : name; }

  // ---- The page's own words, and the game's language ---------------------------
  // The page and the game (--language) speak the language the player chose
  // with the switch in the header, kept in the browser's storage; until one
  // is chosen, the browser's when it is Spanish, else English. The switch
  // starts the page again in the other.
  var WORDS = {
    en: {
      keys: '\u2190 \u2191 \u2192 \u2193 move \u00b7 1 play \u00b7 ENTER accept \u00b7 ESC leave \u00b7 ' +
            'F1 pause \u00b7 F5 sound \u00b7 Alt+Enter full screen',
      fullscreen: 'Full screen', type: 'Type a name', paused: 'PAUSED',
      pausedHow: 'Come back to this tab to go on', failed: 'BASURIX cannot go on: ',
      up: 'Up', down: 'Down', left: 'Left', right: 'Right',
      play: 'play', keyscreen: 'keys', leave: 'leave', pause: 'pause', sound: 'sound', accept: 'accept',
      padKeys: 'Gamepad: \u271a move \u00b7 A play \u00b7 X keys \u00b7 B accept \u00b7 BACK leave \u00b7 ' +
               'START pause \u00b7 Y sound',
      picture: 'The game BASURIX', soundWaits: '\u266a Tap or press a key for sound',
      soundWaitsDesk: '\u266a Press a key or click for sound',
      lettersHow: '\u25b2\u25bc letter \u00b7 A or \u25b6 type it \u00b7 B done',
      // The end, in the game's letters, by what the player holds.
      endKeys: ['SEE YOU SOON', 'PRESS A KEY', 'OR CLICK', 'TO PLAY AGAIN'],
      endTouch: ['SEE YOU SOON', 'TAP THE SCREEN', 'TO PLAY AGAIN'],
      endPad: ['SEE YOU SOON', 'PRESS A BUTTON', 'TO PLAY AGAIN'],
      endReplay: ['END OF', 'THE REPLAY'],
      again: 'Watch again', playNow: 'Play',
      watching: 'Watching a replay: Space pause \u00b7 , . a frame \u00b7 - + speed \u00b7 \u2190 \u2192 10 s \u00b7 ' +
                'PgUp PgDn lives \u00b7 Home start \u00b7 ESC leave',
      start: 'Start', lifeBack: 'Life before', back: '10 s back', stepBack: 'A frame back',
      playPause: 'Pause, go on', stepOn: 'A frame on', on: '10 s on', lifeOn: 'Next life',
      slower: 'Slower', faster: 'Faster', leaveReplay: 'Leave the replay',
      watchingTouch: 'Watching a replay: tap the picture for its bar, tap or drag the bar to go anywhere',
      noReplay: 'the replay cannot be fetched: ',
      language: 'ES', otherLanguage: 'Jugar en espa\u00f1ol',
      notReplay: 'this file is not a replay of BASURIX',
      badReplay: 'this replay is damaged and cannot be played: ',
      emptyReplay: 'This replay is empty: it holds no game to watch.',
      otherVersion: 'This replay was recorded with BASURIX %s, this page is %s: it may not play as it was played.'
    },
    es: {
      keys: '\u2190 \u2191 \u2192 \u2193 mover \u00b7 1 jugar \u00b7 ENTER aceptar \u00b7 ESC abandonar \u00b7 ' +
            'F1 pausa \u00b7 F5 sonido \u00b7 Alt+Enter pantalla completa',
      fullscreen: 'Pantalla completa', type: 'Escribir un nombre', paused: 'PAUSA',
      pausedHow: 'Vuelve a esta pesta\u00f1a para seguir', failed: 'BASURIX no puede seguir: ',
      up: 'Arriba', down: 'Abajo', left: 'Izquierda', right: 'Derecha',
      play: 'jugar', keyscreen: 'teclas', leave: 'salir', pause: 'pausa', sound: 'sonido', accept: 'aceptar',
      padKeys: 'Mando: \u271a mover \u00b7 A jugar \u00b7 X teclas \u00b7 B aceptar \u00b7 BACK abandonar \u00b7 ' +
               'START pausa \u00b7 Y sonido',
      picture: 'El juego BASURIX', soundWaits: '\u266a Toca o pulsa una tecla para el sonido',
      soundWaitsDesk: '\u266a Pulsa una tecla o haz clic para el sonido',
      lettersHow: '\u25b2\u25bc letra \u00b7 A o \u25b6 escribirla \u00b7 B terminar',
      endKeys: ['HASTA PRONTO', 'PULSA UNA TECLA', 'O HAZ CLIC', 'PARA JUGAR OTRA VEZ'],
      endTouch: ['HASTA PRONTO', 'TOCA LA PANTALLA', 'PARA JUGAR OTRA VEZ'],
      endPad: ['HASTA PRONTO', 'PULSA UN BOTON', 'PARA JUGAR OTRA VEZ'],
      endReplay: ['FIN DE LA', 'GRABACION'],
      again: 'Verla otra vez', playNow: 'Jugar',
      watching: 'Viendo una partida grabada: Espacio pausa \u00b7 , . una imagen \u00b7 - + velocidad \u00b7 ' +
                '\u2190 \u2192 10 s \u00b7 RePag AvPag vidas \u00b7 Inicio principio \u00b7 ESC salir',
      start: 'Principio', lifeBack: 'Vida anterior', back: '10 s atr\u00e1s', stepBack: 'Una imagen atr\u00e1s',
      playPause: 'Pausa, seguir', stepOn: 'Una imagen adelante', on: '10 s adelante', lifeOn: 'Vida siguiente',
      slower: 'M\u00e1s lento', faster: 'M\u00e1s r\u00e1pido', leaveReplay: 'Dejar la grabaci\u00f3n',
      watchingTouch: 'Viendo una partida grabada: toca la imagen para ver la barra; t\u00f3cala o arr\u00e1strala para ir a cualquier momento',
      noReplay: 'no se puede traer la partida grabada: ',
      language: 'EN', otherLanguage: 'Play in English',
      notReplay: 'este fichero no es una partida grabada de BASURIX',
      badReplay: 'esta partida grabada est\u00e1 da\u00f1ada y no se puede ver: ',
      emptyReplay: 'Esta partida grabada est\u00e1 vac\u00eda: no hay nada que ver.',
      otherVersion: 'Esta partida se grab\u00f3 con BASURIX %s y esta p\u00e1gina es la %s: puede no verse como se jug\u00f3.'
    }
  };
  var kLanguage = 'basurix:language';
  var lang = (function () {
    try {
      var chosen = localStorage.getItem(kLanguage);
      if (WORDS.hasOwnProperty(chosen)) return chosen;
    } catch (e) {}
    var asked = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''];
    for (var i = 0; i < asked.length; ++i) {
      var l = String(asked[i]).toLowerCase().slice(0, 2);
      if (WORDS[l]) return l;
    }
    return 'en';
  })();
  function word(k) { return WORDS[lang][k]; }
  root.lang = lang;
  document.querySelectorAll('[data-word]').forEach(function (el) { el.textContent = word(el.getAttribute('data-word')); });
  document.querySelectorAll('[data-title]').forEach(function (el) {
    el.title = word(el.getAttribute('data-title'));
    el.setAttribute('aria-label', el.title);
  });
  document.querySelectorAll('[data-label]').forEach(function (el) {
    el.setAttribute('aria-label', word(el.getAttribute('data-label')));
  });
  document.getElementById('version').textContent = version;
  document.getElementById('language').addEventListener('click', function () {
    try {
      localStorage.setItem(kLanguage, lang === 'es' ? 'en' : 'es');
    } catch (e) {
      console.warn('basurix: the language cannot be kept: ' + e);
    }
    location.reload();
  });

  // ---- Watching a replay -----------------------------------------------------
  // ?replay=URL shows a recorded run in the theatre (stage_web.cpp): the
  // program gets the replay as its --watch file (fetched and checked before
  // the program starts: the end of this file), the page says so, and the
  // watcher's keys reach the theatre, never the game. The page's words on
  // it are here; the theatre's bar, snapshots and buttons below.
  var replayUrl = new URLSearchParams(location.search).get('replay');
  // The line under the picture: the theatre's keys, or on a touch device
  // its bar; and what the page found in the replay.
  var replayNote = '';
  function watchLine() {
    var line = document.getElementById('keys');
    if (!replayUrl || line.classList.contains('failed')) return;
    line.textContent = word(touchUi ? 'watchingTouch' : 'watching') + replayNote;
  }
  if (replayUrl) document.body.classList.add('watching');

  // Its end: the watcher leaves the theatre (ESC; at the replay's last frame
  // the theatre holds it, as the window's does); the page says so and
  // offers to watch it again or to play (the page without the replay).
  var watchedToEnd = false;
  var replayEnd = document.getElementById('replayend');
  document.getElementById('again').addEventListener('click', function () { location.reload(); });
  document.getElementById('play').addEventListener('click', function () {
    var u = new URL(location.href);
    u.searchParams.delete('replay');
    location.href = u.href;
  });
  function replayOver(why) {
    ended = watchedToEnd = true;
    document.body.classList.add('over');
    releaseAll();
    inputs.length = 0;
    if (why) {
      var line = document.getElementById('keys');
      line.textContent = why;
      line.classList.add('failed');
    }
    endScreen(word('endReplay'), !!why);
    soundHint();
    // A replay that cannot be played is not offered again.
    var again = document.getElementById('again');
    again.hidden = !!why;
    replayEnd.hidden = false;
    (why ? document.getElementById('play') : again).focus();
  }
  // What the page tells of a replay before it is played: a file that is no
  // replay or is damaged stops here, in the player's words; one of another
  // version plays, said under the picture. Returns false when it cannot play.
  function checkReplay(text) {
    var head = /^# basurix (\S+) data \S+$/.exec(text.split('\n', 1)[0].replace(/\r$/, ''));
    if (!head) {
      replayOver(word('failed') + word('notReplay'));
      return false;
    }
    var events = text.split('\n').filter(function (l) { return l.trim() && l.charAt(0) !== '#'; });
    if (!events.length) {
      replayOver(word('emptyReplay'));
      return false;
    }
    if (head[1] !== version) {
      replayNote = '. ' + word('otherVersion').replace('%s', head[1]).replace('%s', version);
      watchLine();
    }
    return true;
  }
  // The program's own reason, when it refused the replay (its lines on
  // stderr), with the name of the replay for the program's file.
  var lastError = '';
  function printErr(line) {
    console.warn(line);
    if (/^basurix: /.test(line)) lastError = line.slice(9);
  }
  function notStarted() {
    if (!replayUrl || scanOf.size || ended) return;
    var name = replayUrl.split('/').pop().split('?')[0] || replayUrl;
    replayOver(word('failed') + word('badReplay') + lastError.split('/tmp/watch.keys').join(name));
  }

  // ---- Layout ------------------------------------------------------------------
  // The picture is 4:3 whatever its pixel count (a 320x200 pixel is 1.2 times
  // taller than wide), as large as its box holds: at a whole multiple of
  // 320x240 device pixels when that fills most of the box, for even pixels,
  // else filling it (a phone's few hundred pixels).
  var box = document.getElementById('screenbox');
  function layout() {
    var ratio = window.devicePixelRatio || 1;
    var w = box.clientWidth * ratio, h = box.clientHeight * ratio;
    var fit = Math.min(w / 320, h / 240);
    var scale = Math.floor(fit) >= 1 && Math.floor(fit) / fit >= 0.85 ? Math.floor(fit) : fit;
    frameBox.style.width = Math.max(1, 320 * scale / ratio) + 'px';
    frameBox.style.height = Math.max(1, 240 * scale / ratio) + 'px';
  }
  window.addEventListener('resize', layout);
  if (window.ResizeObserver) new ResizeObserver(layout).observe(box);

  // Touch controls on a touch device; a physical key or a gamepad hides them,
  // the next touch brings them back.
  var touchUi = false;
  function setTouch(on) {
    if (on === touchUi) return;
    touchUi = on;
    document.body.classList.toggle('touch', on);
    layout();
    if (soundWaits) soundHint();
    watchLine();
  }
  setTouch(!!(window.matchMedia && matchMedia('(pointer: coarse)').matches));
  layout();
  watchLine();

  // ---- Display -----------------------------------------------------------------
  // The game hands over a complete picture at each frame; the screen gets the
  // latest one at its own refresh (requestAnimationFrame), so a 60 Hz screen
  // never shows half of one frame and half of another, and a hidden page,
  // which has no refresh, draws nothing.
  var picture = null;
  var dirty = false;
  var frame = 0;
  // Time stamps (performance.now(), ms) with frame numbers: of the frames the
  // game presents (its pacing) and of the pictures drawn (what the screen
  // gets); the last 65536 of each.
  function Stamps() { this.t = new Float64Array(65536); this.f = new Float64Array(65536); this.n = 0; }
  Stamps.prototype.add = function (f, t) { var i = this.n++ % 65536; this.t[i] = t; this.f[i] = f; };
  Stamps.prototype.list = function () {
    var n = Math.min(this.n, 65536), out = [];
    for (var i = this.n - n; i < this.n; ++i) out.push([this.f[i % 65536], this.t[i % 65536]]);
    return out;
  };
  var presented = new Stamps(), drawn = new Stamps();
  var captures = {};

  function pixelsBase64() {
    if (!picture) return {w: 0, h: 0, frame: frame, rgba: ''};
    var data = picture.data, parts = [];
    for (var i = 0; i < data.length; i += 0x8000)
      parts.push(String.fromCharCode.apply(null, data.subarray(i, i + 0x8000)));
    return {w: picture.width, h: picture.height, frame: frame, rgba: btoa(parts.join(''))};
  }

  function hand(rgba, w, h) {
    if (!picture || picture.width !== w || picture.height !== h) picture = context.createImageData(w, h);
    picture.data.set(rgba);
    dirty = true;
  }

  // `retrace`: the game waited for this frame; else the picture is shown
  // again while the game polls the keys (its frame number stays).
  function present(rgba, w, h, number, retrace) {
    hand(rgba, w, h);
    if (!retrace) return;
    frame = number;
    presented.add(number, performance.now());
    var waiting = captures[number];
    if (waiting) {
      delete captures[number];
      var shot = pixelsBase64();
      waiting.forEach(function (resolve) { resolve(shot); });
    }
  }

  function refresh(t) {
    requestAnimationFrame(refresh);
    if (dirty) {
      dirty = false;
      if (canvas.width !== picture.width || canvas.height !== picture.height) {
        canvas.width = picture.width;
        canvas.height = picture.height;
      }
      context.putImageData(laidOver(picture), 0, 0);
      drawn.add(frame, t);
    }
    pollPads();
  }
  requestAnimationFrame(refresh);

  // ---- The theatre ---------------------------------------------------------------
  // A watched replay's bar, laid over the picture when it is drawn (never
  // into the picture the game shows: window.basurix.pixels() has none).
  var over = null;  // its RGBA bytes, or null
  var composed = null;
  function layOver(argb) {
    if (!argb) {
      if (over) dirty = true;
      over = null;
      return;
    }
    if (!over) over = new Uint8ClampedArray(argb.length * 4);
    for (var i = 0, j = 0; i < argb.length; ++i, j += 4) {
      var p = argb[i];
      over[j] = p >>> 16 & 255;
      over[j + 1] = p >>> 8 & 255;
      over[j + 2] = p & 255;
      over[j + 3] = p >>> 24;
    }
    dirty = true;
  }
  function laidOver(pic) {
    if (!over || pic.data.length !== over.length) return pic;
    if (!composed || composed.width !== pic.width || composed.height !== pic.height)
      composed = context.createImageData(pic.width, pic.height);
    var src = pic.data, out = composed.data;
    for (var i = 0; i < src.length; i += 4) {
      var a = over[i + 3];
      if (a === 0) {
        out[i] = src[i]; out[i + 1] = src[i + 1]; out[i + 2] = src[i + 2];
      } else {
        out[i] = (over[i] * a + src[i] * (255 - a) + 127) / 255;
        out[i + 1] = (over[i + 1] * a + src[i + 1] * (255 - a) + 127) / 255;
        out[i + 2] = (over[i + 2] * a + src[i + 2] * (255 - a) + 127) / 255;
      }
      out[i + 3] = 255;
    }
    return composed;
  }

  // Its snapshots (stage_web.cpp): the program's memory up to the top of its
  // heap, taken while the game waits, its call stack unwound into it. The
  // first is kept whole, the others as the 4 KiB pieces that differ from it.
  var kPiece = 4096;
  var first = null, snapshots = [];
  function snapshot(frame, top, wakeUp) {
    Promise.resolve().then(function () {
      var s = {frame: frame, top: top, sp: stackSave(), data: Asyncify.currData, pieces: []};
      if (!first) {
        first = HEAPU8.slice(0, top);
      } else {
        var now = new Int32Array(HEAPU8.buffer, 0, top >> 2), was = new Int32Array(first.buffer);
        for (var at = 0; at < top; at += kPiece) {
          var end = Math.min(at + kPiece, top), same = end <= first.length;
          for (var k = at >> 2; same && k < end >> 2; ++k) same = now[k] === was[k];
          if (!same) s.pieces.push(at, HEAPU8.slice(at, end));
        }
      }
      snapshots.push(s);
      wakeUp(0);
    });
  }
  // The nearest at or before `frame` put back, but for the theatre's own
  // block; the game goes on from that snapshot's wait.
  function restore(frame, kept, size, wakeUp) {
    Promise.resolve().then(function () {
      var s = snapshots[0];
      snapshots.forEach(function (t) { if (t.frame <= frame && t.frame > s.frame) s = t; });
      var keep = HEAPU8.slice(kept, kept + size);
      HEAPU8.set(first);
      for (var i = 0; i < s.pieces.length; i += 2) HEAPU8.set(s.pieces[i + 1], s.pieces[i]);
      HEAPU8.set(keep, kept);
      stackRestore(s.sp);
      Asyncify.currData = s.data;
      speaker(0);
      wakeUp(1);
    });
  }

  // The pointer over the picture, for the bar: in the picture's own pixels.
  var kPointer = 0x100000;
  function pointer(e, held) {
    var r = canvas.getBoundingClientRect();
    var x = Math.floor((e.clientX - r.left) * 320 / r.width), y = Math.floor((e.clientY - r.top) * 200 / r.height);
    if (x < 0 || y < 0 || x >= 320 || y >= 200) x = y = 511;
    if (!ended) inputs.push(kPointer | (held ? 1 << 18 : 0) | y << 9 | x);
  }
  if (replayUrl) {
    canvas.addEventListener('pointerdown', function (e) {
      try {  // a drag off the picture goes on seeking
        canvas.setPointerCapture(e.pointerId);
      } catch (err) {}
      pointer(e, true);
    });
    canvas.addEventListener('pointermove', function (e) { pointer(e, (e.buttons & 1) !== 0); });
    canvas.addEventListener('pointerup', function (e) { pointer(e, false); });
  }

  // ---- Input to the game ---------------------------------------------------------
  // One queue of numbers for the backend (web_backend.cpp): keyboard bytes,
  // the gamepads' raw buttons and axes, the touch d-pad, the pointer.
  var kPadButton = 0x1000, kPadAxis = 1 << 30;
  var inputs = [];
  var scanOf = new Map();  // KeyboardEvent.code -> set-1 code (0xE0nn: prefixed)
  var ended = false;
  var leaving = false;

  function send(scan, down) {
    if (scan & 0xE000) inputs.push(0xE0);
    inputs.push((scan & 0x7F) | (down ? 0 : 0x80));
  }

  // Each source (keyboard, touch) holds keys by their code; a key goes up
  // when its last holder lets go.
  var held = new Map();  // code -> {keyboard: bool, touches: count}
  function hold(code, source, down) {
    var scan = scanOf.get(code);
    if (scan === undefined) return;
    var h = held.get(code) || {keyboard: false, touches: 0};
    var was = h.keyboard || h.touches > 0;
    if (source === 'keyboard') h.keyboard = down;
    else h.touches = Math.max(0, h.touches + (down ? 1 : -1));
    var is = h.keyboard || h.touches > 0;
    if (is) held.set(code, h);
    else held.delete(code);
    // A keyboard's auto-repeat is the make code again, as the keyboard sends it.
    if (down && (!was || source === 'keyboard')) send(scan, true);
    else if (was && !is) send(scan, false);
  }
  // Keys let go of while the page is not looking must not stay down in the game.
  function releaseAll() {
    held.forEach(function (h, code) { send(scanOf.get(code), false); });
    held.clear();
    fingers.clear();
    letGoDirections();
    document.querySelectorAll('.pressed').forEach(function (el) { el.classList.remove('pressed'); });
  }

  // ---- Speaker -------------------------------------------------------------------
  // The same synthesis as the native build (speaker.wasm), in the audio thread
  // where the browser has AudioWorklet, else in a ScriptProcessor. A browser
  // lets sound start only at certain gestures (not a modifier key alone), so
  // every gesture of any kind tries again until it runs.
  // The game stamps each change with its frame's time on this page's clock
  // (performance.now()); it plays kSpeakerLatency later, at the sample of
  // that time on the audio clock, so that every note lasts its frames.
  var kSpeakerLatency = 0.025;  // s: more than the audio thread renders ahead at once
  var speakerHz = 0;
  var audio = null;
  var worklet = null;
  var mainSynth = null;
  var synthBytes = fetch(near('speaker.wasm')).then(function (r) {
    if (!r.ok) throw new Error('speaker.wasm: ' + r.status);
    return r.arrayBuffer();
  });
  synthBytes.catch(function () {});

  // The audio clock less this page's, in seconds, looked at 20 times a
  // second and at every change: the audio clock moves on a block at a time,
  // so its distance is averaged over two seconds (which follows the two
  // clocks' drift and never jumps), and taken afresh after a gap (a context
  // suspended, or not yet running).
  var clockGap = null, clockSeen = 0;
  function audioClockGap() {
    var now = performance.now() / 1000;
    var seen = audio.currentTime - now;
    if (clockGap === null || Math.abs(seen - clockGap) > 0.1) clockGap = seen;
    else clockGap += (seen - clockGap) * (1 - Math.exp(-(now - clockSeen) / 2));
    clockSeen = now;
    return clockGap;
  }
  // The sample of the audio clock a change stamped `stamp` (ms) plays at.
  function speakerSample(stamp) {
    return (stamp / 1000 + audioClockGap() + kSpeakerLatency) * audio.sampleRate;
  }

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
    if (audio) {
      if (audio.state === 'suspended' && !hidden()) audio.resume().catch(function () {});
      return;
    }
    var AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    try {
      audio = new AudioContextClass({latencyHint: 'interactive', sampleRate: 48000});
    } catch (e) {
      audio = new AudioContextClass();
    }
    if (audio.resume) audio.resume().catch(function () {});
    setInterval(audioClockGap, 50);
    audio.addEventListener('statechange', soundHint);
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
        x.basurix_speaker_at(0, speakerHz);
        mainSynth = {exports: x, peak: 0, rendered: 0, late: 0};
        var node = audio.createScriptProcessor(512, 0, 1);  // about 10 ms
        node.onaudioprocess = function (e) {
          var out = e.outputBuffer.getChannelData(0);
          var from = Math.round(e.playbackTime * audio.sampleRate);
          out.set(new Float32Array(x.memory.buffer, x.basurix_speaker_render(out.length, from), out.length));
          for (var i = 0; i < out.length; ++i) mainSynth.peak = Math.max(mainSynth.peak, Math.abs(out[i]));
          mainSynth.rendered += out.length;
        };
        node.connect(audio.destination);
      });
    }).catch(function (e) { console.warn('basurix: no sound: ' + e); });
  }
  ['keydown', 'keyup', 'pointerdown', 'pointerup', 'touchend', 'click'].forEach(function (type) {
    window.addEventListener(type, startAudio, true);
  });
  // Until the browser lets the sound start, the page says how to start it:
  // a pad's buttons and a lone modifier key do not.
  var soundWaits = document.getElementById('soundhint');
  function soundHint() {
    soundWaits.textContent = word(touchUi ? 'soundWaits' : 'soundWaitsDesk');
    soundWaits.hidden = (audio && audio.state === 'running') || ended || document.visibilityState === 'hidden';
  }
  soundHint();

  function speaker(hz, stamp) {
    speakerHz = hz;
    if (!worklet && !mainSynth) return;
    var at = speakerSample(stamp === undefined ? performance.now() : stamp);
    if (worklet) {
      worklet.port.postMessage({hz: hz, at: at});
    } else {
      if (at < audio.currentTime * audio.sampleRate) ++mainSynth.late;
      mainSynth.exports.basurix_speaker_at(at, hz);
    }
  }
  // A seek: what waits is dropped, and the speaker is silent at once.
  function speakerFlush() {
    speakerHz = 0;
    if (worklet) worklet.port.postMessage({flush: true});
    else if (mainSynth) mainSynth.exports.basurix_speaker_flush();
  }

  function audioStats() {
    if (worklet) {
      return new Promise(function (resolve) {
        worklet.port.onmessage = function (e) { resolve(Object.assign({kind: 'worklet', state: audio.state}, e.data)); };
        worklet.port.postMessage({stats: true});
      });
    }
    if (mainSynth) {
      var s = {kind: 'script', state: audio.state, peak: mainSynth.peak, rendered: mainSynth.rendered,
               late: mainSynth.late};
      mainSynth.peak = 0;
      return Promise.resolve(s);
    }
    return Promise.resolve({kind: 'none', state: audio ? audio.state : 'none'});
  }

  // The next `seconds` of what the speaker plays (the worklet's), for the
  // browser test: {rate, samples}; null without a worklet.
  function audioRecord(seconds) {
    if (!worklet) return Promise.resolve(null);
    return new Promise(function (resolve) {
      worklet.port.onmessage = function (e) {
        if (e.data.recorded) resolve({rate: audio.sampleRate, samples: Array.from(e.data.recorded)});
      };
      worklet.port.postMessage({record: Math.round(seconds * audio.sampleRate)});
    });
  }

  // ---- Full screen ---------------------------------------------------------------
  // The whole page, so the touch controls stay; the picture keeps 4:3 on black.
  var fullscreenButton = document.getElementById('fullscreen');
  var canFullscreen = !!(root.requestFullscreen || root.webkitRequestFullscreen);
  if (!canFullscreen) fullscreenButton.hidden = true;
  function toggleFullscreen() {
    if (document.fullscreenElement || document.webkitFullscreenElement) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      return;
    }
    if (!canFullscreen) return;
    var asked = (root.requestFullscreen || root.webkitRequestFullscreen).call(root);
    if (asked && asked.then) {
      asked.then(function () {
        // A phone turns to the game's shape where it may.
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
      }).catch(function () {});
    }
  }
  fullscreenButton.addEventListener('click', function (e) {
    toggleFullscreen();
    // Clicked, not reached with Tab: the game's ENTER and space stay the game's.
    if (e.detail > 0) fullscreenButton.blur();
  });
  // A double tap of a finger is too easily made by chance.
  canvas.addEventListener('dblclick', function () {
    if (pointerKind === 'mouse') toggleFullscreen();
  });

  // ---- Keyboard ------------------------------------------------------------------
  var swallowed = new Set();  // Enter keys taken by Alt+Enter: their release stays out

  function onKey(e, down) {
    if (e.target === typeBox && !e.code) return;  // a phone's keyboard: see typeBox
    if (watchedToEnd) return;  // the end screen's buttons take the keys
    if (ended) {  // the program has ended: a key starts it again
      if (down && !e.repeat && !leaving) location.reload();
      return;
    }
    // Tab moves between the page's buttons, and a button takes its own
    // Space and Enter; every other key is the game's.
    if (e.code === 'Tab' || (e.target.closest && e.target.closest('button') &&
                             (e.code === 'Space' || e.code === 'Enter' || e.code === 'NumpadEnter'))) return;
    if (e.target !== typeBox) {
      setTouch(false);
      usePad(false);
    }
    var code = e.code;
    if ((code === 'Enter' || code === 'NumpadEnter') && (swallowed.has(code) || (down && e.altKey))) {
      e.preventDefault();
      if (down && !e.repeat && !swallowed.has(code)) toggleFullscreen();
      if (down) swallowed.add(code);
      else swallowed.delete(code);
      return;
    }
    if (!scanOf.has(code)) return;
    // The page neither scrolls nor takes the game's keys (F1, F5, Tab,
    // Backspace, space, the arrows); the browser keeps its shortcuts with
    // Ctrl or Cmd, full screen (F11) and its tools (F12).
    if (!e.ctrlKey && !e.metaKey && code !== 'F11' && code !== 'F12') e.preventDefault();
    if (!down && !(held.get(code) || {}).keyboard) return;
    hold(code, 'keyboard', down);
  }
  window.addEventListener('keydown', function (e) { onKey(e, true); }, true);
  window.addEventListener('keyup', function (e) { onKey(e, false); }, true);
  window.addEventListener('blur', releaseAll);

  // A phone types the name entry through its own keyboard: the letters and
  // digits that reach the box are tapped into the game one after another.
  var taps = [];
  function tapNext() {
    if (!taps.length) return;
    var code = taps[0];
    hold(code, 'touch', true);
    setTimeout(function () {
      hold(code, 'touch', false);
      taps.shift();
      setTimeout(tapNext, 40);
    }, 60);
  }
  function tap(code) {
    taps.push(code);
    if (taps.length === 1) tapNext();
  }
  typeBox.addEventListener('input', function () {
    var text = typeBox.value.toUpperCase();
    typeBox.value = '';
    for (var i = 0; i < text.length; ++i) {
      var c = text[i];
      if (c >= 'A' && c <= 'Z') tap('Key' + c);
      else if (c >= '0' && c <= '9') tap('Digit' + c);
    }
  });
  typeBox.addEventListener('keydown', function (e) {
    if (e.key === 'Enter' && !e.code) {
      e.preventDefault();
      tap('Enter');
    }
  });
  document.getElementById('typekey').addEventListener('click', function () {
    if (document.activeElement === typeBox) typeBox.blur();
    else typeBox.focus();
  });

  // ---- Touch controls ------------------------------------------------------------
  // A finger belongs to the group it went down on until it lifts. On the
  // d-pad it steers by its side of the pad's centre wherever it slides, and
  // never presses a button; on a button it holds that button while it stays
  // on it, and nothing else: ESC, which abandons a game, takes a tap of its
  // own. Another finger taps a button meanwhile. The d-pad presses the bound
  // direction keys, as a gamepad's d-pad does (the backend knows them).
  var kTouchDirection = 0x4000;
  var DPAD = {ArrowRight: 0, ArrowLeft: 1, ArrowUp: 2, ArrowDown: 3};  // as pc::BoundKey counts them
  var dpadBox = document.getElementById('dpad');
  // pointerId -> {dpad: on the d-pad, button: the button it went down on
  // while it stays on it, el: the control it holds, at: when it pressed that (ms)}
  var fingers = new Map();
  var directionHolds = [0, 0, 0, 0];  // the fingers on each direction
  // The game looks at its keys once a frame: a tap shorter than two frames
  // is held that long, or the game could miss it.
  var kShortestTap = 30;
  function pressControl(el, down) {
    var code = el.getAttribute('data-key');
    if (!(code in DPAD)) {
      hold(code, 'touch', down);
      return;
    }
    var k = DPAD[code], was = directionHolds[k] > 0;
    directionHolds[k] = Math.max(0, directionHolds[k] + (down ? 1 : -1));
    if (was !== directionHolds[k] > 0) inputs.push(kTouchDirection | k << 1 | (down ? 1 : 0));
  }
  function letGoDirections() {
    for (var k = 0; k < 4; ++k) {
      if (directionHolds[k] > 0) inputs.push(kTouchDirection | k << 1);
      directionHolds[k] = 0;
    }
  }
  function letGo(el, heldFor) {
    if (heldFor >= kShortestTap) pressControl(el, false);
    else setTimeout(function () { pressControl(el, false); }, kShortestTap - heldFor);
  }
  function dpadSide(x, y) {
    var r = dpadBox.getBoundingClientRect();
    var dx = x - (r.left + r.width / 2), dy = y - (r.top + r.height / 2);
    if (Math.max(Math.abs(dx), Math.abs(dy)) < r.width * 0.1) return null;
    var side = Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? 'ArrowRight' : 'ArrowLeft') : (dy > 0 ? 'ArrowDown' : 'ArrowUp');
    return dpadBox.querySelector('[data-key="' + side + '"]');
  }
  function fingerMoved(e) {
    var finger = fingers.get(e.pointerId);
    if (!finger) return;
    var was = finger.el, now = null;
    var lifted = e.type === 'pointerup' || e.type === 'pointercancel';
    if (lifted) fingers.delete(e.pointerId);
    else if (finger.dpad) now = dpadSide(e.clientX, e.clientY);
    else if (finger.button && finger.button.contains(document.elementFromPoint(e.clientX, e.clientY))) now = finger.button;
    else finger.button = null;  // off its button for good
    finger.el = now;
    if (now === was) return;
    if (was) letGo(was, e.timeStamp - finger.at);
    if (now) {
      pressControl(now, true);
      now.classList.add('pressed');
      finger.at = e.timeStamp;
    }
    if (was && !Array.from(fingers.values()).some(function (f) { return f.el === was; })) was.classList.remove('pressed');
  }
  // The theatre's buttons press its keys as the touch controls press theirs;
  // reached with Tab, a button's Enter or Space presses its key. A click
  // takes the focus from any button: the next Space is the theatre's pause.
  document.querySelectorAll('[data-press]').forEach(function (b) {
    var code = b.getAttribute('data-press');
    b.title = word(b.getAttribute('data-name'));
    b.setAttribute('aria-label', b.title);
    b.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      var at = e.timeStamp;
      hold(code, 'touch', true);
      var up = function (u) {
        window.removeEventListener('pointerup', up, true);
        window.removeEventListener('pointercancel', up, true);
        var heldFor = u.timeStamp - at;
        if (heldFor >= kShortestTap) hold(code, 'touch', false);
        else setTimeout(function () { hold(code, 'touch', false); }, kShortestTap - heldFor);
      };
      window.addEventListener('pointerup', up, true);
      window.addEventListener('pointercancel', up, true);
    });
    b.addEventListener('touchstart', function (e) { e.preventDefault(); }, {passive: false});
    b.addEventListener('click', function (e) {
      if (e.detail === 0) tap(code);
      else if (document.activeElement && document.activeElement.tagName === 'BUTTON') document.activeElement.blur();
    });
  });
  document.querySelectorAll('.controls').forEach(function (area) {
    area.addEventListener('pointerdown', function (e) {
      if (e.target.closest('#typekey')) return;
      e.preventDefault();
      if (ended) return;
      var dpad = area === dpadBox;
      var el = dpad ? null : e.target.closest('[data-key]');
      if (!dpad && !el) return;  // between the buttons
      fingers.set(e.pointerId, {dpad: dpad, button: el, el: null, at: e.timeStamp});
      fingerMoved(e);
    });
    // A touch the page takes at once: with no listener of its own that may
    // cancel it, the browser holds the page's timers back while it decides
    // what the touch is, and a quick tap ends before the game looks.
    area.addEventListener('touchstart', function (e) {
      if (!e.target.closest('#typekey')) e.preventDefault();
    }, {passive: false});
    area.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  });
  ['pointermove', 'pointerup', 'pointercancel'].forEach(function (type) {
    window.addEventListener(type, fingerMoved, true);
  });
  var pointerKind = 'mouse';  // of the latest pointer down
  window.addEventListener('pointerdown', function (e) {
    pointerKind = e.pointerType;
    if (e.pointerType === 'touch') setTouch(true);
    usePad(false);
  }, true);

  // ---- Gamepads ------------------------------------------------------------------
  // Each standard gamepad's raw buttons and axes go to the backend, whose
  // pc::Pad presses the keys as the window's pads do: the settings' pad keys,
  // the d-pad and the stick on the bound direction keys, the stick's press
  // and release thresholds. Only the name entry's letters read a pad here.
  var kPads = 4;  // of the standard layout
  var PAD_DPAD = [15, 14, 12, 13];  // its d-pad: right, left, up, down, as pc::BoundKey
  var stickPress, stickRelease;  // the Pad's, from the backend (padThresholds)
  var padState = [];  // by pad: what the backend has of it, and the letters' stick

  // A pad in use: the line under the picture names its buttons, and the
  // name entry takes letters from its d-pad (pollPads).
  var padInUse = false;
  var keysLine = document.getElementById('keys');
  function usePad(on) {
    if (on === padInUse) return;
    padInUse = on;
    if (!replayUrl && !keysLine.classList.contains('failed')) keysLine.textContent = word(on ? 'padKeys' : 'keys');
    showLetters();
  }

  // ---- The name entry with a pad -------------------------------------------------
  // A pad has no letters: while the game waits for a name, its d-pad goes
  // through the letters and digits, as arcade games do, and A or right types
  // the one shown into the game, as its key would (B is ENTER, as always).
  // The keyboard's keys reach the game as ever.
  var LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';
  var kNameLength = 8;  // what the game takes
  var entryName = null;  // the name typed so far while the game waits for one
  var letterAt = 0;
  var letters = document.getElementById('letters'), letterShown = document.getElementById('letter');
  function lettersOn() { return entryName !== null && padInUse && !ended; }
  // Where the game draws the name (x 10, y 100, 16-pixel letters): the
  // letter shown stands at its next place, over three letters' height.
  function showLetters() {
    letters.hidden = !lettersOn() || entryName.length >= kNameLength;
    if (letters.hidden) return;
    var h = frameBox.clientHeight, w = frameBox.clientWidth;
    letterShown.style.left = (10 + 16 * entryName.length - 2) / 320 * w + 'px';
    letterShown.style.top = 108 / 200 * h + 'px';
    letterShown.style.width = 20 / 320 * w + 'px';
    letterShown.style.height = 40 / 200 * h + 'px';
    letterShown.style.fontSize = 14 / 200 * h + 'px';
    letterShown.textContent = LETTERS[letterAt];
  }
  function nameEntry(name) {
    if (name === null && document.activeElement === typeBox) typeBox.blur();  // the phone's keyboard goes away
    entryName = name;
    showLetters();
  }
  // A d-pad direction or the A button while the letters are shown: true
  // when taken for them.
  function letterInput(what) {
    if (!lettersOn()) return false;
    if (what === 2 || what === 3) letterAt = (letterAt + (what === 2 ? 1 : LETTERS.length - 1)) % LETTERS.length;
    if ((what === 0 || what === 'a') && entryName.length < kNameLength) {
      var c = LETTERS[letterAt];
      tap(c >= 'A' ? 'Key' + c : 'Digit' + c);
    }
    showLetters();
    return true;
  }

  // Lets go of what the backend holds of pad `p` (it went away, or the page
  // ended for good), as far as the page sent it; a button still held on
  // `pad` is then no new press.
  function forgetPad(p, pad) {
    var s = padState[p];
    if (s) {
      s.down.forEach(function (on, i) { if (on && !s.taken[i]) inputs.push(kPadButton | p << 6 | i << 1); });
      s.axes.forEach(function (v, a) { if (v) inputs.push(kPadAxis | p << 18 | a << 16 | 32768); });
    }
    var held = pad && pad.buttons.map(function (b) { return b.pressed; });
    padState[p] = pad && {down: held, taken: held, axes: []};
  }

  function pollPads() {
    if (!navigator.getGamepads || hidden()) return;
    var pads;
    try {
      pads = navigator.getGamepads();
    } catch (e) {  // a page in a frame that may not use them
      return;
    }
    for (var p = 0; p < kPads; ++p) {
      var pad = pads[p] && pads[p].mapping === 'standard' && pads[p], s = padState[p];
      if (!pad || ended) {
        if (pad && !leaving && !watchedToEnd && s && pad.buttons.some(function (b, i) { return b.pressed && !s.down[i]; }))
          location.reload();
        if (s || pad) forgetPad(p, pad);
        continue;
      }
      if (!s) s = padState[p] = {down: [], taken: [], axes: [], stick: []};
      // The stick's directions (right, left, up, down), each pressed past
      // stickPress and let go below stickRelease, as the Pad does: the
      // letters follow them.
      var x = pad.axes[0] || 0, y = pad.axes[1] || 0;
      var dirs = [x, -x, -y, y].map(function (v, k) { return v > (s.stick[k] ? stickRelease : stickPress); });
      // A press makes the pad the one in use before it counts, so that the
      // letters take it in the name entry.
      if (dirs.some(function (on, k) { return on && !s.stick[k]; }) ||
          pad.buttons.some(function (b, i) { return b.pressed && !s.down[i]; })) {
        setTouch(false);
        usePad(true);
        startAudio();
        soundHint();
      }
      // What went to the game goes up there; a press the letters took, not.
      pad.buttons.forEach(function (b, i) {
        var now = b.pressed, k = PAD_DPAD.indexOf(i);
        if (now === !!s.down[i]) return;
        s.down[i] = now;
        if (now && (i === 0 || k >= 0) && letterInput(i ? k : 'a')) s.taken[i] = true;
        else if (!now && s.taken[i]) s.taken[i] = false;
        else inputs.push(kPadButton | p << 6 | i << 1 | now);
      });
      dirs.forEach(function (on, k) {
        if (on && !s.stick[k]) letterInput(k);
        s.stick[k] = on;
      });
      // The left stick's axes, the Pad's; while the letters are shown the
      // stick goes through them, and is centred for the game.
      for (var a = 0; a < 2; ++a) {
        var v = lettersOn() ? 0 : Math.max(-1, Math.min(1, pad.axes[a] || 0)) * 32767 | 0;
        if (v === s.axes[a]) continue;
        s.axes[a] = v;
        inputs.push(kPadAxis | p << 18 | a << 16 | (v + 32768));
      }
    }
  }

  // ---- A hidden page -------------------------------------------------------------
  // The backend pauses the game at its next frame while the page is hidden,
  // as the window does when it loses focus; the sound stops with it.
  function hidden() { return document.visibilityState === 'hidden' && !leaving; }
  // A phone may drop a page in the background without a word (no pagehide):
  // the name typed so far is kept as the page goes out of sight, and the
  // entry goes on when it comes back.
  var keepingName = false;
  document.addEventListener('visibilitychange', function () {
    if (hidden()) {
      releaseAll();
      if (entryName !== null && !ended) {
        keepingName = true;
        try { _basurix_keep_name(); } finally { keepingName = false; }
      }
    }
    if (audio) hidden() ? audio.suspend() : audio.resume().catch(function () {});
    soundHint();
  });

  // ---- The game's waits ------------------------------------------------------------
  // The backend sleeps here between frames and key polls; the page may wake
  // it at once, which runs the game to its next wait before the page goes on.
  var sleeper = null;
  function sleep(ms, wakeUp) {
    var s = {wakeUp: wakeUp};
    s.timer = setTimeout(function () {
      if (sleeper === s) sleeper = null;
      wakeUp();
    }, ms);
    sleeper = s;
  }
  function wakeNow() {
    var s = sleeper;
    if (!s) return false;
    sleeper = null;
    clearTimeout(s.timer);
    s.wakeUp();
    return true;
  }

  // The page going away (closed, reloaded, left) is the window closed: a
  // name being typed for the score table is kept as typed so far. The name
  // entry ends with ENTER, which the game is handed and run through, a few
  // waits, before the page goes. Anywhere else that ENTER must leave nothing
  // behind: on the key screen it would be bound as a direction key, so the
  // settings are kept as they were before it.
  var kLeavingWaits = 8;
  var kSettings = 'basurix.ini';
  window.addEventListener('pagehide', function () {
    persistNow();
    if (ended || leaving || !scanOf.size) return;
    leaving = true;
    releaseAll();
    var before = saves, settings = null;
    try { settings = localStorage.getItem(kStore + kSettings); } catch (e) {}
    send(scanOf.get('Enter'), true);
    for (var i = 0; i < kLeavingWaits && saves === before && wakeNow(); ++i) {}
    send(scanOf.get('Enter'), false);
    try {
      if (settings !== null) localStorage.setItem(kStore + kSettings, settings);
    } catch (e) {}
  });
  // Back from the browser's page cache: the game goes on.
  window.addEventListener('pageshow', function (e) {
    if (e.persisted) leaving = false;
  });

  // ---- Storage -------------------------------------------------------------------
  // The player's files (the score table, the settings) live in localStorage,
  // written whole at every save: the save the game makes as the page goes
  // away must be kept before the page has gone, which IndexedDB would do only
  // later. They are put in place before the program starts (takeOver).
  var kStore = 'basurix:/';
  var saveDir = null;
  var saves = 0;

  function mountSaves(dir) {
    try {
      FS.mkdirTree(dir);
      saveDir = dir;
      for (var i = 0; i < localStorage.length; ++i) {
        var key = localStorage.key(i);
        if (key.indexOf(kStore) !== 0) continue;
        var name = key.slice(kStore.length), text = atob(localStorage.getItem(key));
        FS.writeFile(dir + '/' + name, textBytes(text));
        synced[name] = text;
      }
    } catch (e) {
      console.warn('basurix: the high scores of earlier visits cannot be read: ' + e);
    }
  }

  // An earlier version of the page kept the same files in IndexedDB (as
  // Emscripten's IDBFS does: a database named after the directory, a store
  // FILE_DATA of {contents} by path). Taken over once, before the program
  // starts, when localStorage has no table, without writing over a file it
  // has; a browser that never had them gets no database made. Then the files
  // are put in place, before the program reads its settings.
  function takeOver(dir) {
    var store = null;
    try {
      if (localStorage.getItem(kStore + 'zampi.sco') === null) store = window.indexedDB && indexedDB.open(dir);
    } catch (e) {}
    if (!store) {
      mountSaves(dir);
      return;
    }
    addRunDependency('basurix-earlier-scores');
    var done = function () {
      mountSaves(dir);
      removeRunDependency('basurix-earlier-scores');
    };
    store.onupgradeneeded = function (e) { e.target.transaction.abort(); };
    store.onerror = function (e) { e.preventDefault(); done(); };
    store.onsuccess = function () {
      var db = store.result;
      try {
        var files = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
        files.onsuccess = function () {
          var at = files.result;
          if (!at) {
            db.close();
            done();
            return;
          }
          var name = String(at.key).slice(dir.length + 1);
          var bytes = at.value && at.value.contents;
          if (name && name.indexOf('/') < 0 && bytes && localStorage.getItem(kStore + name) === null) {
            var text = '';
            for (var k = 0; k < bytes.length; ++k) text += String.fromCharCode(bytes[k]);
            localStorage.setItem(kStore + name, btoa(text));
          }
          at.continue();
        };
        files.onerror = function (e) { e.preventDefault(); db.close(); done(); };
      } catch (e) {
        db.close();
        done();
      }
    };
  }

  // Two tabs of the page share the storage: a save re-reads what is stored
  // and merges this tab's changes into it, under a lock the tabs share (Web
  // Locks), so that neither loses the other's score or undoes its keys.
  // `synced` holds each file as this tab's game last saw it; what the game
  // changed since is what the merge carries over. The save made as the page
  // goes away is merged at once, with no lock: there is no time to wait.
  var synced = {};  // name -> the file's text (latin1), as the game last saw it

  function fileText(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    return text;
  }
  function textBytes(text) {
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  function stored(name) {
    var b64 = localStorage.getItem(kStore + name);
    return b64 === null ? null : atob(b64);
  }

  // The score table: five rows of 14 bytes (scores/fichero.cpp), best first,
  // a row's score the little-endian int32 after its 10-byte name. The rows
  // this tab's game put in go in, those it pushed out go out, the other
  // tab's stay; a new row goes above the rows of the same score, as the
  // game puts it.
  var kRow = 14, kRows = 5;
  function rows(text) {
    var out = [];
    for (var i = 0; i < kRows; ++i) out.push(text.substr(i * kRow, kRow));
    return out;
  }
  function rowScore(row) {
    return (row.charCodeAt(10) | row.charCodeAt(11) << 8 | row.charCodeAt(12) << 16 | row.charCodeAt(13) << 24);
  }
  function without(list, taken) {
    var rest = list.slice();
    taken.forEach(function (r) {
      var at = rest.indexOf(r);
      if (at >= 0) rest.splice(at, 1);
    });
    return rest;
  }
  function mergeTable(now, base, ours) {
    var size = kRow * kRows;
    if (now === null || now.length !== size || ours.length !== size) return ours;
    // A table made from none was the game's own first one: five equal rows,
    // four of which are still in it.
    if (base === undefined) {
      var count = new Map();
      rows(ours).forEach(function (r) { count.set(r, (count.get(r) || 0) + 1); });
      var most = rows(ours).reduce(function (a, r) { return count.get(r) > count.get(a) ? r : a; });
      base = new Array(kRows + 1).join(most);
    }
    if (base.length !== size) return ours;
    var added = without(rows(ours), rows(base)), gone = without(rows(base), rows(ours));
    var merged = added.concat(without(rows(now), gone)).map(function (r, i) { return {r: r, i: i}; });
    merged.sort(function (a, b) { return rowScore(b.r) - rowScore(a.r) || a.i - b.i; });
    return merged.slice(0, kRows).map(function (m) { return m.r; }).join('');
  }

  // The settings: `key = value` lines; the entries this tab changed, added
  // or removed, on what is stored.
  function entries(text) {
    var out = new Map();
    text.split('\n').forEach(function (line) {
      var m = /^\s*([^#=\s][^=]*?)\s*=/.exec(line);
      if (m) out.set(m[1], line);
    });
    return out;
  }
  function mergeSettings(now, base, ours) {
    if (now === null) return ours;
    // Made from none, at the start: the defaults, which are no change of
    // this tab's player over another tab's file.
    if (base === undefined) return now;
    var b = entries(base), o = entries(ours), n = entries(now);
    var lines = now.split('\n');
    o.forEach(function (line, key) {
      if (b.get(key) === line) return;
      var at = n.has(key) ? lines.indexOf(n.get(key)) : -1;
      if (at >= 0) lines[at] = line;
      else lines.splice(lines.length && lines[lines.length - 1] === '' ? lines.length - 1 : lines.length, 0, line);
    });
    b.forEach(function (line, key) {
      if (o.has(key) || !n.has(key)) return;
      var at = lines.indexOf(n.get(key));
      if (at >= 0) lines.splice(at, 1);
    });
    return lines.join('\n');
  }

  // `entryGoesOn`: the name entry is saved as typed so far and goes on, its
  // table still the one the game read; else the game reads its table anew
  // at its next use, and gets the merged one.
  function persist(entryGoesOn) {
    if (!saveDir) return;
    var ours = {};
    try {
      FS.readdir(saveDir).forEach(function (name) {
        var path = saveDir + '/' + name;
        if (FS.isFile(FS.stat(path).mode)) ours[name] = fileText(FS.readFile(path));
      });
    } catch (e) {
      console.warn('basurix: the high scores cannot be kept: ' + e);
      return;
    }
    var write = function () {
      if (pending.indexOf(write) < 0) return;  // written already, as the page went away
      pending.splice(pending.indexOf(write), 1);
      try {
        Object.keys(ours).forEach(function (name) {
          if (ours[name] === synced[name]) return;
          var now = stored(name), base = synced[name];
          var merged = name === 'zampi.sco' ? mergeTable(now, base, ours[name]) :
                       name === kSettings ? mergeSettings(now, base, ours[name]) : ours[name];
          localStorage.setItem(kStore + name, btoa(merged));
          if (name === 'zampi.sco' && !entryGoesOn && merged !== ours[name]) {
            FS.writeFile(saveDir + '/' + name, textBytes(merged));
            synced[name] = merged;
          } else {
            synced[name] = ours[name];
          }
        });
        ++saves;
      } catch (e) {
        console.warn('basurix: the high scores cannot be kept: ' + e);
      }
    };
    pending.push(write);
    if (leaving || entryGoesOn || !navigator.locks) write();
    else navigator.locks.request('basurix-files', write);
  }
  // Saves waiting for the lock, written at once when the page goes away.
  var pending = [];
  function persistNow() {
    pending.slice().forEach(function (write) { write(); });
  }

  // ---- Offline -------------------------------------------------------------------
  // sw.js keeps the page's files in a cache named after this version, so a
  // second visit plays with no network; a new version's worker replaces it.
  var cacheName = 'basurix-' + version;
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register(near('sw.js')).catch(function (e) {
      console.warn('basurix: no offline play: ' + e);
    });
  }
  function offlineReady() {
    if (!('serviceWorker' in navigator) || !window.caches) return Promise.resolve(false);
    var files = Object.keys(Module['files'] || {}).filter(function (f) { return f !== 'sw.js'; }).map(near);
    files.push('./');
    return navigator.serviceWorker.ready.then(function () { return caches.open(cacheName); }).then(function (cache) {
      return Promise.all(files.map(function (f) { return cache.match(f); }));
    }).then(function (found) { return found.every(Boolean); });
  }

  // ---- The end ---------------------------------------------------------------------
  // ESC on the menu ends the program: a screen in the game's own letters
  // (its font sheet, letras.raw) says how to play again, in the words of what
  // the player holds.
  var endLines = [];
  function endScreen(lines, quiet) {
    var font = null;
    try { font = FS.readFile('/data/letras.raw'); } catch (e) {}
    var w = 320, h = 200, px = new Uint8Array(w * h * 4);
    for (var i = 3; i < px.length; i += 4) px[i] = 255;
    var top = Math.round((h - 16 * lines.length - 10 * (lines.length - 1)) / 2);
    lines.forEach(function (line, n) {
      var x0 = Math.round((w - 16 * line.length) / 2), y0 = top + 26 * n;
      for (var c = 0; c < line.length && font; ++c) {
        var ch = line.charCodeAt(c), gx, gy;
        if (ch >= 65 && ch <= 90) gx = 16 * ((ch - 65) % 10), gy = 16 * Math.floor((ch - 65) / 10);
        else if (ch >= 48 && ch <= 57) gx = 16 * (ch - 48), gy = 48;
        else continue;
        for (var y = 0; y < 16; ++y) {
          for (var x = 0; x < 16; ++x) {
            var v = font[(gy + y) * 160 + gx + x];
            if (v <= 1) continue;
            // The ink shaded down the letter, gold for the first line; the
            // outline dark; the shadow black.
            var k = v >= 245 ? (v - 245) / 10 : v >= 227 ? 0.15 : 0;
            var at = ((y0 + y) * w + x0 + 16 * c + x) * 4;
            px[at] = 40 + 215 * k;
            px[at + 1] = (n === 0 ? 30 + 180 * k : 40 + 215 * k);
            px[at + 2] = (n === 0 ? 10 + 40 * k : 40 + 215 * k);
          }
        }
      }
    });
    hand(px, w, h);
    endLines = lines;
    if (!font && !quiet) fail(lines.join(' '));
  }

  function fail(what) {
    var line = document.getElementById('keys');
    line.textContent = word('failed') + what;
    line.classList.add('failed');
  }
  // The program has ended: a tap or a click starts it again.
  window.addEventListener('pointerup', function (e) {
    if (ended && !leaving && !watchedToEnd && e.target !== fullscreenButton && e.target.id !== 'language') location.reload();
  });
  function programEnded() {
    ended = true;
    releaseAll();
    inputs.length = 0;
    if (!leaving) endScreen(word(touchUi ? 'endTouch' : padInUse ? 'endPad' : 'endKeys'));
    soundHint();
  }

  // ---- The browser test's window into the page -------------------------------------
  window.basurix = {
    version: version,
    lang: lang,
    frame: function () { return frame; },
    // [[frame, ms], ...] of the frames the game presented, and of the
    // pictures drawn on the screen (with the game's frame number then).
    stamps: function () { return presented.list(); },
    draws: function () { return drawn.list(); },
    // The latest complete picture, or the picture of frame `n` when it comes.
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
    audioRecord: audioRecord,
    ended: function () { return ended; },
    paused: function () { return !overlay.hidden; },
    touch: function () { return touchUi; },
    watching: function () { return !!replayUrl; },
    // The theatre's snapshots: how many, and the bytes they hold.
    snapshots: function () {
      return {count: snapshots.length, bytes: snapshots.reduce(function (n, s) {
        return n + s.pieces.reduce(function (m, p, i) { return i % 2 ? m + p.length : m; }, 0);
      }, first ? first.length : 0)};
    },
    replayOver: function () { return watchedToEnd; },
    entry: function () { return entryName; },
    endLines: function () { return endLines; },
    soundWaits: function () { return !soundWaits.hidden; },
    letters: function () { return letters.hidden ? null : LETTERS[letterAt]; },
    offlineReady: offlineReady,
    cacheName: cacheName
  };

  return {
    present: present,
    defineKey: function (code, scan) { scanOf.set(code, scan); },
    padThresholds: function (press, release) { stickPress = press; stickRelease = release; },
    nextInput: function () { return inputs.length ? inputs.shift() : -1; },
    replayUrl: replayUrl,
    speaker: speaker,
    speakerFlush: speakerFlush,
    overlay: layOver,
    snapshot: snapshot,
    restore: restore,
    hidden: hidden,
    paused: function (on) { overlay.hidden = !on; },
    sleep: sleep,
    mountSaves: mountSaves,
    persist: function () { persist(keepingName); },
    entry: nameEntry,
    takeOver: takeOver,
    saveDir: '/save/basurix',  // web_backend.cpp's kSaveDir
    lang: lang,
    settingsFile: kSettings,
    ended: programEnded,
    replayOver: function () { replayOver(''); },
    checkReplay: checkReplay,
    printErr: printErr,
    notStarted: notStarted,
    fail: fail,
    words: word
  };
})();

Module['onAbort'] = function (what) { BasurixPage.fail(what); };
// After Emscripten's own (the embedded files), before the program starts.
(Module['preRun'] = Module['preRun'] || []).push(function () { BasurixPage.takeOver(BasurixPage.saveDir); });
// The page's address gives the program its command line: ?trace writes the
// game's trace, for the browser test; ?replay=URL watches that replay, fetched
// before the program starts. The settings (the keys of the key screen) are
// kept with the player's other files.
Module['arguments'] = ['--config', BasurixPage.saveDir + '/' + BasurixPage.settingsFile,
                       '--language', BasurixPage.lang];
if (new URLSearchParams(location.search).has('trace')) Module['arguments'].push('--trace', '/tmp/trace.jsonl');
if (BasurixPage.replayUrl) {
  Module['arguments'].push('--watch', '/tmp/watch.keys');
  Module['preRun'].push(function () {
    addRunDependency('replay');
    fetch(BasurixPage.replayUrl).then(function (r) {
      if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
      return r.text();
    }).then(function (text) {
      if (!BasurixPage.checkReplay(text)) return;
      FS.writeFile('/tmp/watch.keys', text);
      removeRunDependency('replay');
    }).catch(function (e) { BasurixPage.fail(BasurixPage.words('noReplay') + e.message); });
  });
}
// The program's lines on stderr go to the console; a replay it refused is
// said on the page.
Module['printErr'] = BasurixPage.printErr;
(Module['postRun'] = Module['postRun'] || []).push(BasurixPage.notStarted);

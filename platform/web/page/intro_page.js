'use strict';
// The page around the intro, on the browser's main thread. It first makes sure that the page
// can run the program's threads (cross-origin isolated: from the server's headers or through
// the site's service worker; otherwise it tells the visitor what is needed), then loads the
// program, which runs on a worker and calls introPage for what only this thread can do (the
// dialog, the window's showing, the cursor, the sound's start and stop, the end). The page
// hands it Esc, its visibility, the dialog's answer and drawn frames through the program's
// exported functions. Frames are put into the canvas at animation frames, one per frame, while
// the program's window shows; no animation frame is asked for before or after.
//
// Test switches in the address: capture-frame=N keeps the canvas's pixels just after frame N
// was drawn, record-sound=S the first S seconds the worklet played; both in introTest.

const SOUND_RATE = 44100;
const SOUND_BYTES_PER_SECOND = SOUND_RATE * 4;
const SOUND_START_WAIT_MS = 1500;  // a sound not running this long after the answer is told
const IDOK = 1;
const IDYES = 6;
const IDNO = 7;
const VK_ESCAPE = 0x1B;  // the one key the intro reads
const PICTURE_WIDTH = 800;
const PICTURE_HEIGHT = 600;
// Full screen scales by a whole number (square, sharp pixels) when that fills at least this
// share of what smooth scaling to the screen's width or height fills.
const WHOLE_SCALE_SHARE = 0.8;
const RELOAD_KEY = 'intro-reloaded-for-isolation';
// The intro's content (its name, texts, picture and tune): a file of the site named by its
// contents, which the program takes at its start (introPage.content).
const CONTENT_FILE = document.currentScript.dataset.content;

const HOSTING_PROBLEMS = {
  file: 'This page plays through a web server, not from a file. Open it through one, ' +
        'for instance: run “python3 -m http.server” in its folder, then visit ' +
        'http://localhost:8000/.',
  insecure: 'This page plays only over HTTPS, or from this computer as http://localhost/. ' +
            'Open it with https:// in its address.',
  threads: 'This browser cannot play the intro: it needs WebAssembly threads (shared ' +
           'memory) and gzip streams, which current versions of the common browsers have.',
  worker: 'This page could not prepare itself to play (its service worker did not start). ' +
          'Reload the page to try again; private windows may not allow it.',
};

const switches = new URLSearchParams(location.search);
var introTest = {
  captureFrame: Number(switches.get('capture-frame') || 0),
  recordSeconds: Number(switches.get('record-sound') || 0),
  frame: null,  // base64 of the canvas's RGBA bytes at frame captureFrame
  sound: null,  // base64 of the first recordSeconds of 16-bit stereo the worklet played
  framesDrawn: 0,
  frameNumber: 0,  // of the frame last drawn
  firstFrameTime: 0,
  lastFrameTime: 0,
  ended: null,  // {exitCode, threadsRunning} once the program has ended
  soundContext: null,  // the running program's AudioContext
  program: null,  // the running program's instance
};

const canvas = document.getElementById('canvas');
const context = canvas.getContext('2d');
const screenBox = document.getElementById('screen');
const dialog = document.getElementById('dialog');
const status = document.getElementById('status');
const soundButton = document.getElementById('sound');
const endButtons = document.querySelectorAll('.end');
const againButton = document.getElementById('again');
let runtimeReady = false;
let answered = false;
let animating = false;
let contextLost = false;
let sound = null;
let image = null;
const program = {script: null, wasm: null};  // the program's script (a blob URL) and module

function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

function threadsAvailable() {
  try {
    new WebAssembly.Memory({initial: 1, maximum: 1, shared: true});
    return typeof SharedArrayBuffer === 'function' && typeof Atomics === 'object' &&
           typeof DecompressionStream === 'function';
  } catch (error) {
    return false;
  }
}

// Null when the program can start now, 'reload' when the page reloads through the service
// worker, or the name of the problem the visitor is told about.
async function hostingProblem() {
  if (location.protocol === 'file:') return 'file';
  if (!isSecureContext) return 'insecure';
  if (crossOriginIsolated) {
    sessionStorage.removeItem(RELOAD_KEY);
    return threadsAvailable() ? null : 'threads';
  }
  if (!('serviceWorker' in navigator)) return 'worker';
  // Controlled by the service worker and still not isolated: this browser cannot be.
  if (navigator.serviceWorker.controller) return 'threads';
  if (sessionStorage.getItem(RELOAD_KEY)) return 'worker';
  try {
    await navigator.serviceWorker.register('isolation_worker.js');
    await navigator.serviceWorker.ready;
  } catch (error) {
    return 'worker';
  }
  sessionStorage.setItem(RELOAD_KEY, '1');
  location.reload();
  return 'reload';
}

// The page's functions call the program's exports and memory views by their own names.
function bindProgram(instance) {
  for (const name of Object.keys(instance)) {
    if (name.startsWith('_web_') || name.startsWith('HEAP')) window[name] = instance[name];
  }
  introTest.program = instance;
}

// One run of the program: each createIntro makes a new instance of it (its own memory and
// workers) from the compiled program; the page offers the next run once the last one has
// exited.
function startProgram() {
  Object.assign(introTest, {frame: null, sound: null, framesDrawn: 0, ended: null});
  answered = false;
  againButton.hidden = true;
  status.textContent = 'Loading…';
  const settings = {
    mainScriptUrlOrBlob: program.script,  // for the workers
    instantiateWasm(imports, receiveInstance) {
      WebAssembly.instantiate(program.wasm, imports)
        .then((instance) => receiveInstance(instance, program.wasm));
      return {};
    },
    onRuntimeInitialized() {
      bindProgram(settings);
      runtimeReady = true;
      tellVisibility();
    },
    onAbort(what) {
      runtimeReady = false;
      status.textContent = 'The intro stopped: ' + what;
    },
    onExit() { againButton.hidden = false; },
  };
  createIntro(settings);
}

// The bytes of a file the site stores gzip-compressed, unpacked (a server that sends it with
// its Content-Encoding has had the browser unpack it already).
async function fetchUnpacked(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  const bytes = new Uint8Array(await response.arrayBuffer());
  if (bytes[0] !== 0x1F || bytes[1] !== 0x8B) return bytes;
  const unpacked = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Response(unpacked).arrayBuffer();
}

// The program's script (which defines createIntro) and its compiled WebAssembly, once.
async function loadProgram() {
  const [script, wasm, content] = await Promise.all([fetchUnpacked('intro.js.gz'),
                                                     fetchUnpacked('intro.wasm.gz'),
                                                     fetchUnpacked(CONTENT_FILE)]);
  introPage.content = new Uint8Array(content);
  program.script = URL.createObjectURL(new Blob([script], {type: 'text/javascript'}));
  program.wasm = await WebAssembly.compile(wasm);
  const element = document.createElement('script');
  element.src = program.script;
  element.onload = startProgram;
  document.body.appendChild(element);
}

// Said once the answer is SOUND_START_WAIT_MS old, and again whenever the sound's state changes.
function showSoundNotice() {
  const running = sound !== null && sound.state === 'running';
  soundButton.hidden = running || !answered || introTest.ended !== null;
  soundButton.disabled = sound === null;
  soundButton.textContent = sound === null ? 'This browser could not start the sound'
                                           : 'The sound has not started: click to start it';
}

// Started by the first answer, the user gesture that browsers ask for before sound.
async function startSound() {
  const block = _web_sound_block();
  try {
    sound = new AudioContext({sampleRate: SOUND_RATE});
    introTest.soundContext = sound;
    sound.onstatechange = showSoundNotice;
    await sound.audioWorklet.addModule('ring_player.js');
    const recordBytes = Math.round(introTest.recordSeconds * SOUND_BYTES_PER_SECOND);
    const node = new AudioWorkletNode(sound, 'ring-player', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
      processorOptions: {memory: HEAP8.buffer, block, recordBytes},
    });
    node.port.onmessage = (event) => { introTest.sound = base64(new Uint8Array(event.data)); };
    node.connect(sound.destination);
    _web_sound_ready(sound.sampleRate === SOUND_RATE ? 1 : -1);
  } catch (error) {
    // No Web Audio here: the intro runs silently.
    sound = null;
    _web_sound_ready(-1);
  }
}

function answer(button) {
  dialog.hidden = true;
  if (!answered) {
    answered = true;
    startSound();
    setTimeout(showSoundNotice, SOUND_START_WAIT_MS);
    if (button === IDYES) screenBox.requestFullscreen().catch(() => {});
  }
  _web_answer(button);
}

// Each animation frame hands its time to the program, which says whether the waiting frame is
// due there: frames keep the pace of a 60 Hz display on faster ones.
function drawFrames(time) {
  const pixels = runtimeReady ? _web_frame_pixels(time) : 0;
  if (pixels !== 0) {
    const width = _web_frame_width();
    const height = _web_frame_height();
    if (image === null || image.width !== width || image.height !== height) {
      image = new ImageData(width, height);
    }
    image.data.set(HEAPU8.subarray(pixels, pixels + width * height * 4));
    context.putImageData(image, 0, 0);
    const number = _web_frame_number();
    _web_frame_drawn(time);
    introTest.frameNumber = number;
    if (number === introTest.captureFrame) {
      const shown = context.getImageData(0, 0, width, height);
      introTest.frame = base64(new Uint8Array(shown.data.buffer));
    }
    if (introTest.framesDrawn++ === 0) introTest.firstFrameTime = time;
    introTest.lastFrameTime = time;
  }
  if (animating) requestAnimationFrame(drawFrames);
}

function tellVisibility() {
  if (runtimeReady) _web_page_visible(document.hidden || contextLost ? 0 : 1);
}

// Tab and Shift+Tab go round the dialog's buttons, as in a system dialog.
function keepFocusInDialog(event) {
  if (event.key !== 'Tab' || event.type !== 'keydown') return;
  const buttons = [...dialog.querySelectorAll('button:not([hidden])')];
  const at = buttons.indexOf(document.activeElement);
  const step = event.shiftKey ? buttons.length - 1 : 1;
  buttons[at < 0 ? 0 : (at + step) % buttons.length].focus();
  event.preventDefault();
}

// Only Esc goes to the program, and only Esc is kept from the browser; in full screen the
// browser takes Esc first to leave it.
function onKey(event) {
  if (!dialog.hidden) {
    keepFocusInDialog(event);
    return;
  }
  if (event.code !== 'Escape' || !runtimeReady || introTest.ended !== null) return;
  _web_key(VK_ESCAPE, event.type === 'keydown' ? 1 : 0);
  event.preventDefault();
}

// In full screen the picture is scaled as WHOLE_SCALE_SHARE says, in the screen's own pixels.
function fitFullScreen() {
  if (document.fullscreenElement !== screenBox) {
    canvas.style.width = canvas.style.height = '';
    canvas.classList.remove('sharp');
    return;
  }
  const ratio = devicePixelRatio;
  const fit = Math.min(innerWidth * ratio / PICTURE_WIDTH, innerHeight * ratio / PICTURE_HEIGHT);
  const whole = Math.floor(fit);
  const sharp = whole >= 1 && whole >= WHOLE_SCALE_SHARE * fit;
  const scale = sharp ? whole : fit;
  canvas.style.width = `${PICTURE_WIDTH * scale / ratio}px`;
  canvas.style.height = `${PICTURE_HEIGHT * scale / ratio}px`;
  canvas.classList.toggle('sharp', sharp);
}

var introPage = {
  content: null,

  canvasReady() { return context !== null; },

  ask(text, caption, yesNo) {
    document.getElementById('caption').textContent = caption;
    document.getElementById('text').textContent = text;
    document.getElementById('yes').hidden = !yesNo;
    document.getElementById('no').hidden = !yesNo;
    document.getElementById('ok').hidden = yesNo;
    dialog.hidden = false;
    status.textContent = '';
    document.getElementById(yesNo ? 'yes' : 'ok').focus();
  },

  // The program's window shows: frames come from now on, until the end.
  showWindow() {
    status.textContent = 'Esc ends the intro.';
    for (const button of endButtons) button.hidden = false;
    if (!animating) {
      animating = true;
      requestAnimationFrame(drawFrames);
    }
  },

  showCursor(show) { canvas.classList.toggle('no-cursor', !show); },

  resumeSound() { if (sound !== null) sound.resume(); },

  suspendSound() { if (sound !== null) sound.suspend(); },

  ended(exitCode, threadsRunning) {
    introTest.ended = {exitCode, threadsRunning};
    runtimeReady = false;
    animating = false;
    if (sound !== null) sound.close();
    sound = null;
    soundButton.hidden = true;
    for (const button of endButtons) button.hidden = true;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    if (context !== null) {
      context.fillStyle = 'black';
      context.fillRect(0, 0, canvas.width, canvas.height);
    }
    canvas.classList.remove('no-cursor');
    status.textContent = 'The intro has ended.';
  },
};

document.getElementById('yes').addEventListener('click', () => answer(IDYES));
document.getElementById('no').addEventListener('click', () => answer(IDNO));
document.getElementById('ok').addEventListener('click', () => answer(IDOK));
soundButton.addEventListener('click', () => { if (sound !== null) sound.resume(); });
// The end controls press Esc, for screens without a keyboard.
for (const button of endButtons) {
  button.addEventListener('click', () => {
    if (!runtimeReady) return;
    _web_key(VK_ESCAPE, 1);
    _web_key(VK_ESCAPE, 0);
  });
}
againButton.addEventListener('click', startProgram);
document.addEventListener('keydown', onKey);
document.addEventListener('keyup', onKey);
document.addEventListener('visibilitychange', tellVisibility);
document.addEventListener('fullscreenchange', fitFullScreen);
window.addEventListener('resize', fitFullScreen);
canvas.addEventListener('contextlost', () => { contextLost = true; tellVisibility(); });
canvas.addEventListener('contextrestored', () => { contextLost = false; tellVisibility(); });
hostingProblem().catch(() => 'worker').then((problem) => {
  if (problem === null) {
    loadProgram().catch(() => { status.textContent = 'The intro could not be loaded.'; });
  } else if (problem !== 'reload') {
    status.textContent = HOSTING_PROBLEMS[problem];
  }
});

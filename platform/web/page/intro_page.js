'use strict';
// The page around the intro, on the browser's main thread. It first makes sure that the page
// can play (through a web server, in a secure context, with gzip streams; otherwise it tells
// the visitor what is needed), then loads the program's files that site.json names (see
// index.html) and runs the program on this thread. The program calls introPage for the
// dialog, the window's showing, the cursor, the sound's start and the end, and waits on it
// (whenAnswered, whenDrawn: it is unwound meanwhile and goes on when the page wakes it). The
// page hands it Esc, its visibility and drawn frames through the program's exported functions.
// Frames are put into the canvas at animation frames, one per frame, while the program's
// window shows; no animation frame is asked for before or after. The sound is made by another
// instance of the program in the sound worklet (intro_sound.js), so that it plays on however
// busy this thread is. When anything fails to load or start, the status line says so.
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
// A phone or a tablet: touch alone, so most likely no Esc key.
const NO_KEYBOARD = '(hover: none) and (pointer: coarse)';

const HOSTING_PROBLEMS = {
  insecure: 'This page plays only over HTTPS, or from this computer as http://localhost/. ' +
            'Open it with https:// in its address.',
  features: 'This browser cannot play the intro: it needs WebAssembly, Web Audio worklets and ' +
            'gzip streams, which current versions of the common browsers have.',
};
const RELOAD_ADVICE = 'Reload the page to try again.';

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
  ended: null,  // {exitCode} once the program has ended
  soundContext: null,  // the running program's AudioContext
  program: null,  // the running program's instance
};
const siteFiles = window.introSiteFiles;  // the content name of each file (index.html)

const canvas = document.getElementById('canvas');
const context = canvas.getContext('2d', {alpha: false});  // opaque frames: no blending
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
let soundModule = null;  // the promise of the worklet's script added to the context
let image = null;
// The program waits on the page for one of two things; these resume it.
let wakeWithAnswer = null;
let wakeAfterDrawing = null;
let answerGiven = null;  // the answer that the program has not yet taken
// The program's script (a blob URL), its compiled WebAssembly, its bytes (for the worklet) and
// the intro's content block, which every instance of the program takes at its start.
const program = {script: null, module: null, bytes: null, content: null};

function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

// Says that something failed and what to do about it; the page stays as it is.
function tellFailure(what) {
  status.textContent = `${what} ${RELOAD_ADVICE}`;
}

function hostingProblem() {
  if (!isSecureContext) return 'insecure';
  const features = typeof WebAssembly === 'object' && typeof DecompressionStream === 'function' &&
                   typeof AudioWorkletNode === 'function';
  return features ? null : 'features';
}

// The page's functions call the program's exports and memory views by their own names.
function bindProgram(instance) {
  for (const name of Object.keys(instance)) {
    if (name.startsWith('_web_') || name.startsWith('HEAP')) window[name] = instance[name];
  }
  introTest.program = instance;
}

// Lets a program that waits for its frame to be drawn go on.
function resumeAfterDrawing() {
  const wake = wakeAfterDrawing;
  wakeAfterDrawing = null;
  if (wake !== null) wake();
}

// Hands the answer given to a program that waits for it.
function passAnswer() {
  if (answerGiven === null || wakeWithAnswer === null) return;
  const [wake, button] = [wakeWithAnswer, answerGiven];
  wakeWithAnswer = answerGiven = null;
  wake(button);
}

// One run of the program: each createIntro makes a new instance of it (its own memory) from
// the compiled program; the page offers the next run once the last one has ended.
function startProgram() {
  Object.assign(introTest, {frame: null, sound: null, framesDrawn: 0, ended: null});
  answered = false;
  answerGiven = wakeWithAnswer = wakeAfterDrawing = null;
  againButton.hidden = true;
  status.textContent = 'Loading…';
  const settings = {
    instantiateWasm(imports, receiveInstance) {
      WebAssembly.instantiate(program.module, imports).then(receiveInstance)
        .catch(() => tellFailure('The intro could not start.'));
      return {};
    },
    onRuntimeInitialized() {
      bindProgram(settings);
      HEAPU8.set(program.content, _web_content_room(program.content.length));
      runtimeReady = true;
      tellVisibility();
    },
    onAbort(what) {
      runtimeReady = false;
      animating = false;
      tellFailure(`The intro stopped (${what}).`);
    },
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

// The program's script (which defines createIntro), its compiled WebAssembly and the content
// block, once.
async function loadProgram() {
  const [script, wasm, content] = await Promise.all([fetchUnpacked(siteFiles['intro.js.gz']),
                                                     fetchUnpacked(siteFiles['intro.wasm.gz']),
                                                     fetchUnpacked(siteFiles['content.bin'])]);
  program.content = new Uint8Array(content);
  program.script = URL.createObjectURL(new Blob([script], {type: 'text/javascript'}));
  program.bytes = wasm;
  program.module = await WebAssembly.compile(wasm);
  await new Promise((resolve, reject) => {
    const element = document.createElement('script');
    element.src = program.script;
    element.onload = resolve;
    element.onerror = reject;
    document.body.appendChild(element);
  });
  if (typeof createIntro !== 'function') throw new Error('the program\'s script is not whole');
}

// Said once the answer is SOUND_START_WAIT_MS old, and again whenever the sound's state changes.
function showSoundNotice() {
  const running = sound !== null && sound.state === 'running';
  soundButton.hidden = running || !answered || introTest.ended !== null;
  soundButton.disabled = sound === null;
  soundButton.textContent = sound === null ? 'This browser could not start the sound'
                                           : 'The sound has not started: click to start it';
}

// The sound worklet's node in `context`: the program's own instance there plays the tune from
// the start, and the first recordBytes it played come back to `recorded` (base64).
function soundNode(context, recordBytes, recorded) {
  const node = new AudioWorkletNode(context, 'intro-sound', {
    numberOfInputs: 0,
    numberOfOutputs: 1,
    outputChannelCount: [2],
    processorOptions: {wasm: program.bytes, content: program.content, recordBytes},
  });
  node.port.onmessage = ({data}) => {
    if (data.failed) tellFailure(`The sound could not start (${data.failed}).`);
    if (data.sound) recorded(base64(new Uint8Array(data.sound)));
  };
  node.connect(context.destination);
  return node;
}

// Started by the first answer, the user gesture that browsers ask for before sound.
function startSound() {
  try {
    sound = new AudioContext({sampleRate: SOUND_RATE});
    introTest.soundContext = sound;
    sound.onstatechange = showSoundNotice;
    soundModule = sound.audioWorklet.addModule(siteFiles['intro_sound.js']);
  } catch (error) {
    // No Web Audio here: the intro runs silently.
    sound = null;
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
  answerGiven = button;
  passAnswer();
}

// Each animation frame hands its time to the program, which says whether the waiting frame is
// due there: frames keep the pace of a 60 Hz display on faster ones.
function drawFrames(time) {
  const pixels = runtimeReady ? _web_frame_pixels(time) : 0;
  if (pixels !== 0) {
    const width = _web_frame_width();
    const height = _web_frame_height();
    // A view of the program's memory, which never grows: the frame is copied once, into the
    // canvas.
    if (image === null || image.data.byteOffset !== pixels || image.width !== width ||
        image.height !== height || image.data.buffer !== HEAPU8.buffer) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
                            width, height);
    }
    context.putImageData(image, 0, 0);
    const number = _web_frame_number();
    _web_frame_drawn(time);
    if (animating) requestAnimationFrame(drawFrames);
    introTest.frameNumber = number;
    if (number === introTest.captureFrame) {
      const shown = context.getImageData(0, 0, width, height);
      introTest.frame = base64(new Uint8Array(shown.data.buffer));
    }
    if (introTest.framesDrawn++ === 0) introTest.firstFrameTime = time;
    introTest.lastFrameTime = time;
    resumeAfterDrawing();  // the program renders the next frame now
    return;
  }
  if (animating) requestAnimationFrame(drawFrames);
}

// A hidden page lets the waiting frame go: the program goes on without drawing.
function tellVisibility() {
  if (!runtimeReady) return;
  const visible = !document.hidden && !contextLost;
  _web_page_visible(visible ? 1 : 0);
  if (!visible) resumeAfterDrawing();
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

  // The program waits for the answer: `wake(button)` once there is one.
  whenAnswered(wake) {
    wakeWithAnswer = wake;
    passAnswer();
  },

  // The program waits for its frame to be drawn (or let go while the page is hidden).
  whenDrawn(wake) { wakeAfterDrawing = wake; },

  // The program's window shows: frames come from now on, until the end.
  showWindow() {
    status.textContent = matchMedia(NO_KEYBOARD).matches ? 'The End button ends the intro.'
                                                         : 'Esc ends the intro.';
    for (const button of endButtons) button.hidden = false;
    if (!animating) {
      animating = true;
      requestAnimationFrame(drawFrames);
    }
  },

  showCursor(show) { canvas.classList.toggle('no-cursor', !show); },

  // The program starts its music: the worklet plays it once its script is in.
  playSound() {
    if (sound === null) return;
    const context = sound;
    const recordBytes = Math.round(introTest.recordSeconds * SOUND_BYTES_PER_SECOND);
    soundModule.then(() => {
      if (sound !== context) return;  // the intro ended meanwhile
      soundNode(context, recordBytes, (played) => { introTest.sound = played; });
      context.resume();
    }).catch(() => tellFailure('The sound could not start.'));
  },

  ended(exitCode) {
    introTest.ended = {exitCode};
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
    againButton.hidden = false;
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
const problem = hostingProblem();
if (problem === null) {
  loadProgram().then(startProgram, () => tellFailure('The intro could not be loaded.'));
} else {
  status.textContent = HOSTING_PROBLEMS[problem];
}

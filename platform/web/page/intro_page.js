'use strict';
// The page around the intro, on the browser's main thread. The program runs on a worker and
// calls introPage for what only this thread can do (the dialog, the cursor, the sound's
// start and stop, the end); the page hands it key presses, its visibility, the dialog's answer
// and drawn frames through the program's exported functions. Frames are put into the canvas
// at animation frames, one per frame.
//
// Test switches in the address: capture-frame=N keeps the canvas's pixels just after frame N
// was drawn, record-sound=S the first S seconds the worklet played; both in introTest.

const SOUND_RATE = 44100;
const SOUND_BYTES_PER_SECOND = SOUND_RATE * 4;
const IDOK = 1;
const IDYES = 6;
const IDNO = 7;

// Windows virtual-key codes of the keys that are not a letter or a digit.
const VIRTUAL_KEYS = {
  Backspace: 0x08, Tab: 0x09, Enter: 0x0D, NumpadEnter: 0x0D, ShiftLeft: 0x10,
  ShiftRight: 0x10, ControlLeft: 0x11, ControlRight: 0x11, AltLeft: 0x12, AltRight: 0x12,
  Pause: 0x13, CapsLock: 0x14, Escape: 0x1B, Space: 0x20, PageUp: 0x21, PageDown: 0x22,
  End: 0x23, Home: 0x24, ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28,
  Insert: 0x2D, Delete: 0x2E, F1: 0x70, F2: 0x71, F3: 0x72, F4: 0x73, F5: 0x74, F6: 0x75,
  F7: 0x76, F8: 0x77, F9: 0x78, F10: 0x79, F11: 0x7A, F12: 0x7B,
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
};

const canvas = document.getElementById('canvas');
const context = canvas.getContext('2d');
const dialog = document.getElementById('dialog');
const status = document.getElementById('status');
let runtimeReady = false;
let answered = false;
let contextLost = false;
let sound = null;
let image = null;

function virtualKey(code) {
  if (code in VIRTUAL_KEYS) return VIRTUAL_KEYS[code];
  if (/^Key[A-Z]$/.test(code) || /^Digit[0-9]$/.test(code)) return code.charCodeAt(code.length - 1);
  return 0;
}

function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

// Started by the first answer, the user gesture that browsers ask for before sound.
async function startSound() {
  const block = _web_sound_block();
  try {
    sound = new AudioContext({sampleRate: SOUND_RATE});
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
    _web_sound_ready(-1);
  }
}

function answer(button) {
  dialog.hidden = true;
  if (!answered) {
    answered = true;
    startSound();
    if (button === IDYES) canvas.requestFullscreen().catch(() => {});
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
  requestAnimationFrame(drawFrames);
}

function tellVisibility() {
  if (runtimeReady) _web_page_visible(document.hidden || contextLost ? 0 : 1);
}

function onKey(event, down) {
  const key = virtualKey(event.code);
  if (!runtimeReady || key === 0 || !dialog.hidden || introTest.ended !== null) return;
  _web_key(key, down);
  event.preventDefault();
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

  showCursor(show) { canvas.classList.toggle('no-cursor', !show); },

  resumeSound() { if (sound !== null) sound.resume(); },

  suspendSound() { if (sound !== null) sound.suspend(); },

  ended(exitCode, threadsRunning) {
    introTest.ended = {exitCode, threadsRunning};
    if (sound !== null) sound.close();
    sound = null;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    if (context !== null) {
      context.fillStyle = 'black';
      context.fillRect(0, 0, canvas.width, canvas.height);
    }
    canvas.classList.remove('no-cursor');
    status.textContent = 'The intro has ended.';
  },
};

var Module = {
  onRuntimeInitialized() {
    runtimeReady = true;
    tellVisibility();
  },
  onAbort(what) {
    status.textContent = 'The intro stopped: ' + what;
  },
};

document.getElementById('yes').addEventListener('click', () => answer(IDYES));
document.getElementById('no').addEventListener('click', () => answer(IDNO));
document.getElementById('ok').addEventListener('click', () => answer(IDOK));
document.addEventListener('keydown', (event) => onKey(event, 1));
document.addEventListener('keyup', (event) => onKey(event, 0));
document.addEventListener('visibilitychange', tellVisibility);
canvas.addEventListener('contextlost', () => { contextLost = true; tellVisibility(); });
canvas.addEventListener('contextrestored', () => { contextLost = false; tellVisibility(); });
if (!crossOriginIsolated) {
  status.textContent = 'This page needs to be served cross-origin isolated (scripts/web.sh does).';
}
requestAnimationFrame(drawFrames);

'use strict';
// The checks that the intro in a page (or in the frame of an iframe) shows and plays what the
// native build does; the page was opened with capture-frame=INTRO_FRAME and
// record-sound=INTRO_SOUND_SECONDS.
const assert = require('node:assert/strict');
const h = require('./harness');

async function assertFrameIsNative(frame) {
  await frame.waitForFunction(() => introTest.frame !== null, {timeout: 120000, polling: 200});
  const web = h.canvasRgb(await frame.evaluate(() => introTest.frame));
  const at = h.firstDifference(web, h.nativeFrameRgb());
  assert.equal(at, -1, `first differing pixel: ${Math.floor(at / 3) % 800}, ` +
                       `${Math.floor(at / 3 / 800)}`);
}

// The first `seconds` of the sound as the page's sound worklet plays them, rendered offline
// (base64 of 16-bit stereo).
function renderSoundOffline(frame, seconds) {
  return frame.evaluate(async (seconds) => {
    const frames = Math.round(seconds * 44100);
    const offline = new OfflineAudioContext(2, frames + 44100, 44100);
    await offline.audioWorklet.addModule(siteFiles['intro_sound.js']);
    const recorded = new Promise((resolve) => soundNode(offline, frames * 4, resolve));
    await offline.startRendering();
    return recorded;
  }, seconds);
}

// The first seconds that the worklet played equal the native render. Where the sound does not
// run (no sound device) the worklet is rendered offline instead, and false is returned.
async function assertSoundIsNative(frame) {
  const running = await frame.evaluate(() => introTest.soundContext?.state === 'running');
  if (h.browserName === 'chromium') assert.ok(running, 'Chromium plays the sound');
  let played;
  if (running) {
    await frame.waitForFunction(() => introTest.sound !== null, {timeout: 60000, polling: 200});
    played = await frame.evaluate(() => introTest.sound);
  } else {
    played = await renderSoundOffline(frame, h.soundSeconds);
  }
  played = Buffer.from(played, 'base64');
  assert.equal(played.length, h.soundSeconds * 44100 * 4);
  const at = h.firstDifference(played, h.nativeSoundBytes());
  assert.equal(at, -1, `first differing sound frame: ${Math.floor(at / 4)}`);
  return running;
}

module.exports = {assertFrameIsNative, assertSoundIsNative};

'use strict';
// The web intro served by a plain server (no special header) in the browser of INTRO_BROWSER:
// the page becomes cross-origin isolated through its service worker, asks its question and
// starts on No; a frame of its canvas and its sound equal the native build's; only Esc is kept
// from the browser; a hidden page or a lost canvas context loses the device until it is back;
// Esc ends the intro with no thread left running; no animation frame is asked for at the
// question or after the end; play again plays the same frames again. The frame rate is printed.
const assert = require('node:assert/strict');
const test = require('node:test');
const h = require('./harness');

// Counts the page's animation frame requests.
function countAnimationFrames() {
  window.animationFrameRequests = 0;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    window.animationFrameRequests += 1;
    return request(callback);
  };
}

async function startOnNo(page) {
  await page.waitForSelector('#dialog:not([hidden])', {timeout: 30000});
  assert.equal(await page.$eval('#caption', (e) => e.textContent), 'Run in Fullscreen?!');
  assert.equal(await page.$eval('#text', (e) => e.textContent), h.name);
  assert.equal(await page.title(), `${h.name}!`);
  await page.click('#no');
  await page.waitForFunction(() => introTest.framesDrawn > 0, {timeout: 30000});
}

async function assertFrameIsNative(page) {
  await page.waitForFunction(() => introTest.frame !== null, {timeout: 120000, polling: 200});
  const web = h.canvasRgb(await page.evaluate(() => introTest.frame));
  const at = h.firstDifference(web, h.nativeFrameRgb());
  assert.equal(at, -1, `first differing pixel: ${Math.floor(at / 3) % 800}, ` +
                       `${Math.floor(at / 3 / 800)}`);
}

// Animation frames asked for in `milliseconds`.
async function animationFramesIn(page, milliseconds) {
  const before = await page.evaluate(() => window.animationFrameRequests);
  await h.sleep(milliseconds);
  return await page.evaluate(() => window.animationFrameRequests) - before;
}

// The ring as the worklet plays it, rendered offline from the program's memory, and the ring's
// bytes copied before: both as base64 of 16-bit stereo. For a browser whose sound does not run
// (no sound device), so that the ring still holds the first seconds the program put into it.
async function renderRingOffline(page, seconds) {
  return page.evaluate(async (seconds) => {
    const {program} = introTest;
    const block = program._web_sound_block();
    const ring = program.HEAP32[(block >> 2) + 2];
    const length = program.HEAP32[(block >> 2) + 3];
    const frames = Math.min(Math.round(seconds * 44100), length / 4);
    const copied = program.HEAP16.slice(ring >> 1, (ring >> 1) + frames * 2);
    const offline = new OfflineAudioContext(2, frames, 44100);
    await offline.audioWorklet.addModule('ring_player.js');
    const node = new AudioWorkletNode(offline, 'ring-player', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
      processorOptions: {memory: program.HEAP8.buffer, block, recordBytes: 0},
    });
    node.connect(offline.destination);
    const rendered = await offline.startRendering();
    const played = new Int16Array(frames * 2);
    const [left, right] = [rendered.getChannelData(0), rendered.getChannelData(1)];
    for (let i = 0; i < frames; ++i) {
      played[2 * i] = Math.round(left[i] * 32768);
      played[2 * i + 1] = Math.round(right[i] * 32768);
    }
    return [base64(new Uint8Array(played.buffer)), base64(new Uint8Array(copied.buffer))];
  }, seconds);
}

test(`the web intro in headless ${h.browserName}`, {timeout: 300000}, async (t) => {
  assert.ok(h.nativeFrame && h.nativeSound, 'INTRO_NATIVE_FRAME and INTRO_NATIVE_SOUND are needed');
  const {address, browser} = await h.servedBrowser(t);
  const errors = [];
  const page = await h.watchedPage(browser, errors);
  await page.evaluateOnNewDocument(countAnimationFrames);

  await t.test('the question appears, cross-origin isolated; No starts the intro', async () => {
    await h.openQuestion(page,
                         `${address}?capture-frame=${h.frameNumber}&record-sound=${h.soundSeconds}`);
    assert.equal(await page.evaluate(() => crossOriginIsolated), true);
    assert.equal(await animationFramesIn(page, 500), 0, 'no animation frame at the question');
    await h.screenshot(page, 'question');
    await startOnNo(page);
    assert.equal(await page.$eval('#status', (e) => e.textContent), 'Esc ends the intro.');
    assert.equal(await page.$eval('#end', (e) => e.hidden), false);
  });

  await t.test(`frame ${h.frameNumber} of the canvas equals the native one`, async () => {
    await assertFrameIsNative(page);
  });

  await t.test('the sound equals the native', async () => {
    const native = h.nativeSoundBytes();
    const running = await page.evaluate(() => introTest.soundContext.state === 'running');
    if (h.browserName === 'chromium') assert.ok(running, 'Chromium plays the sound');
    if (running) {
      await page.waitForFunction(() => introTest.sound !== null, {timeout: 60000, polling: 200});
      const played = Buffer.from(await page.evaluate(() => introTest.sound), 'base64');
      assert.equal(played.length, h.soundSeconds * 44100 * 4);
      const at = h.firstDifference(played, native);
      assert.equal(at, -1, `first differing sound frame: ${Math.floor(at / 4)}`);
      return;
    }
    t.diagnostic('the sound does not run here: the worklet is rendered offline over the ring');
    const [played, ring] = (await renderRingOffline(page, h.soundSeconds))
                             .map((text) => Buffer.from(text, 'base64'));
    assert.ok(ring.length >= 2 * 44100 * 4, 'the ring holds two seconds');
    assert.equal(h.firstDifference(played, ring), -1, 'the worklet plays the ring');
    const at = h.firstDifference(ring, native.subarray(0, ring.length));
    assert.equal(at, -1, `first differing sound frame: ${Math.floor(at / 4)}`);
  });

  await t.test('the frame rate', async () => {
    const rate = await page.evaluate(() => (introTest.framesDrawn - 1) * 1000 /
                                           (introTest.lastFrameTime - introTest.firstFrameTime));
    t.diagnostic(`frames per second in headless ${h.browserName}: ${rate.toFixed(1)}`);
    assert.ok(rate > 0);
  });

  await t.test('only Esc is kept from the browser', async () => {
    const prevented = await page.evaluate(() => {
      const keys = [['F5'], ['F11'], ['F12'], ['Tab'], ['Space', ' '], ['ArrowLeft'],
                    ['KeyR', 'r', {ctrlKey: true}], ['KeyL', 'l', {ctrlKey: true}],
                    ['KeyF', 'f', {ctrlKey: true}], ['KeyA', 'a'], ['Digit1', '1']];
      return keys.filter(([code, key = code, more = {}]) => {
        const event = new KeyboardEvent('keydown', {code, key, cancelable: true, ...more});
        document.dispatchEvent(event);
        return event.defaultPrevented;
      }).map(([code]) => code);
    });
    assert.deepEqual(prevented, []);
  });

  // A hidden page, and a canvas that lost its context, each stop the frames until they are back.
  const losses = [
    ['a hidden page', () => {
      Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
      document.dispatchEvent(new Event('visibilitychange'));
    }, () => {
      delete document.hidden;
      document.dispatchEvent(new Event('visibilitychange'));
    }],
    ['a lost canvas context', () => canvas.dispatchEvent(new Event('contextlost')),
     () => canvas.dispatchEvent(new Event('contextrestored'))],
  ];
  for (const [what, lose, restore] of losses) {
    await t.test(`${what} loses the device; the intro carries on when it is back`, async () => {
      const framesDrawn = () => page.evaluate(() => introTest.framesDrawn);
      await page.evaluate(lose);
      await h.sleep(200);
      const lost = await framesDrawn();
      await h.sleep(500);
      assert.equal(await framesDrawn(), lost, 'no frame is drawn while the device is lost');
      await page.evaluate(restore);
      await page.waitForFunction((n) => introTest.framesDrawn > n + 10, {timeout: 10000}, lost);
    });
  }

  await t.test('Esc ends the intro, with no thread left running', async () => {
    await page.evaluate(() => {
      window.escapePrevented = null;
      window.addEventListener('keydown', (e) => { window.escapePrevented = e.defaultPrevented; },
                              {once: true});
    });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => introTest.ended !== null, {timeout: 30000});
    assert.equal(await page.evaluate(() => window.escapePrevented), true);
    assert.deepEqual(await page.evaluate(() => introTest.ended), {exitCode: 0, threadsRunning: 0});
    assert.equal(await page.$eval('#status', (e) => e.textContent), 'The intro has ended.');
    // Then the program's runtime exits, gives back every worker it ran threads on and the page
    // offers to play it again.
    await page.waitForSelector('#again:not([hidden])', {timeout: 10000});
    assert.equal(await page.evaluate(() => introTest.program.PThread.runningWorkers.length), 0);
    assert.equal(await page.$eval('#end', (e) => e.hidden), true);
    assert.equal(await animationFramesIn(page, 500), 0, 'no animation frame after the end');
    await h.screenshot(page, 'ended');
  });

  await t.test(`play again asks again and shows frame ${h.frameNumber} as native`, async () => {
    await page.click('#again');
    await startOnNo(page);
    await assertFrameIsNative(page);
  });

  await t.test('the end control ends the intro', async () => {
    await page.click('#end');
    await page.waitForFunction(() => introTest.ended !== null, {timeout: 30000});
    assert.deepEqual(await page.evaluate(() => introTest.ended), {exitCode: 0, threadsRunning: 0});
  });

  await t.test('no console error', () => assert.deepEqual(errors, []));
});

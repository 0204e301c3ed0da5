'use strict';
// The web intro served by a plain server (no special header) in the browser of INTRO_BROWSER:
// the page, neither cross-origin isolated nor controlled by a service worker, asks its question
// and starts on No; a frame of its canvas and its sound equal the native build's; only Esc is
// kept from the browser; a hidden page or a lost canvas context loses the device until it is
// back; Esc ends the intro and its sound; no animation frame is asked for at the question or
// after the end; play again plays the same frames again. The frame rate is printed.
const assert = require('node:assert/strict');
const test = require('node:test');
const h = require('./harness');
const checks = require('./checks');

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

// Animation frames asked for in `milliseconds`.
async function animationFramesIn(page, milliseconds) {
  const before = await page.evaluate(() => window.animationFrameRequests);
  await h.sleep(milliseconds);
  return await page.evaluate(() => window.animationFrameRequests) - before;
}

test(`the web intro in headless ${h.browserName}`, {timeout: 300000}, async (t) => {
  assert.ok(h.nativeFrame && h.nativeSound, 'INTRO_NATIVE_FRAME and INTRO_NATIVE_SOUND are needed');
  const {address, browser} = await h.servedBrowser(t);
  const errors = [];
  const page = await h.watchedPage(browser, errors);
  await page.evaluateOnNewDocument(countAnimationFrames);

  await t.test('the question appears without isolation or service worker; No starts the intro',
               async () => {
    await h.openQuestion(page,
                         `${address}?capture-frame=${h.frameNumber}&record-sound=${h.soundSeconds}`);
    assert.deepEqual(await page.evaluate(() => [crossOriginIsolated,
                                                 navigator.serviceWorker?.controller ?? null]),
                     [false, null]);
    assert.equal(await animationFramesIn(page, 500), 0, 'no animation frame at the question');
    await h.screenshot(page, 'question');
    await startOnNo(page);
    assert.equal(await page.$eval('#status', (e) => e.textContent), 'Esc ends the intro.');
    assert.equal(await page.$eval('#end', (e) => e.hidden), false);
  });

  await t.test(`frame ${h.frameNumber} of the canvas equals the native one`, async () => {
    await checks.assertFrameIsNative(page);
  });

  await t.test('the sound equals the native', async () => {
    if (!await checks.assertSoundIsNative(page)) {
      t.diagnostic('the sound does not run here: the sound worklet is rendered offline');
    }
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

  await t.test('Esc ends the intro and its sound', async () => {
    await page.evaluate(() => {
      window.escapePrevented = null;
      window.addEventListener('keydown', (e) => { window.escapePrevented = e.defaultPrevented; },
                              {once: true});
    });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => introTest.ended !== null, {timeout: 30000});
    assert.equal(await page.evaluate(() => window.escapePrevented), true);
    assert.deepEqual(await page.evaluate(() => introTest.ended), {exitCode: 0});
    assert.equal(await page.$eval('#status', (e) => e.textContent), 'The intro has ended.');
    assert.equal(await page.evaluate(() => introTest.soundContext.state), 'closed');
    await page.waitForSelector('#again:not([hidden])', {timeout: 10000});
    assert.equal(await page.$eval('#end', (e) => e.hidden), true);
    assert.equal(await animationFramesIn(page, 500), 0, 'no animation frame after the end');
    await h.screenshot(page, 'ended');
  });

  await t.test(`play again asks again and shows frame ${h.frameNumber} as native`, async () => {
    await page.click('#again');
    await startOnNo(page);
    await checks.assertFrameIsNative(page);
  });

  await t.test('the end control ends the intro', async () => {
    await page.click('#end');
    await page.waitForFunction(() => introTest.ended !== null, {timeout: 30000});
    assert.deepEqual(await page.evaluate(() => introTest.ended), {exitCode: 0});
  });

  await t.test('no console error', async () => {
    assert.deepEqual([...errors, ...await h.pageErrors(page)], []);
  });
});

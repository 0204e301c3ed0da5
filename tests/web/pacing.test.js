'use strict';
// The web intro's pace on a 120 Hz display, in the browser of INTRO_BROWSER: the page's
// animation frames come from a fake display of 120 retraces a second (requestAnimationFrame
// replaced before the page loads). The intro must show 60 steps a second, each frame for two
// retraces, the frame shown at each time being the native capture's frame for that time, and
// its frame INTRO_FRAME must still equal the native one.
//
// Environment: as tests/web/harness.js says (INTRO_NATIVE_FRAME is needed).
const assert = require('node:assert/strict');
const test = require('node:test');
const h = require('./harness');

const DISPLAY_RATE = 120;
const STEP_MS = 1000 / 60;

// Runs in the page before its scripts: animation frames at the retraces of a display of
// `rate` Hz, one retrace per timer tick. The fake display's time runs at two thirds of the
// real one, so that a machine busy with other work leaves the program time enough for every
// frame. Each frame drawn is noted with the time of its retrace and its number.
function fakeDisplay(rate) {
  const period = 1000 / rate;
  const realPeriod = period * 1.5;
  let retraces = 0;
  let waiting = [];
  window.pacingTest = {drawn: []};
  window.requestAnimationFrame = (callback) => waiting.push(callback);
  setInterval(() => {
    const time = retraces++ * period;
    const callbacks = waiting;
    waiting = [];
    for (const callback of callbacks) {
      const drawnBefore = introTest.framesDrawn;
      callback(time);
      if (introTest.framesDrawn !== drawnBefore) pacingTest.drawn.push([time, introTest.frameNumber]);
    }
  }, realPeriod);
}

test(`the web intro on a ${DISPLAY_RATE} Hz display in headless ${h.browserName}`,
     {timeout: 240000}, async (t) => {
  assert.ok(h.nativeFrame, 'INTRO_NATIVE_FRAME is needed');
  const {address, browser} = await h.servedBrowser(t);
  const errors = [];
  const page = await h.watchedPage(browser, errors);
  await page.evaluateOnNewDocument(fakeDisplay, DISPLAY_RATE);
  await h.openQuestion(page, `${address}?capture-frame=${h.frameNumber}`);
  await page.click('#no');
  await page.waitForFunction(() => introTest.frame !== null, {timeout: 120000, polling: 200});
  const drawn = await page.evaluate(() => pacingTest.drawn);

  await t.test('60 steps a second, each frame on two retraces', () => {
    const [firstTime] = drawn[0];
    const [lastTime] = drawn[drawn.length - 1];
    const rate = (drawn.length - 1) * 1000 / (lastTime - firstTime);
    t.diagnostic(`steps per second at ${DISPLAY_RATE} Hz: ${rate.toFixed(2)}`);
    assert.ok(Math.abs(rate - 60) <= 0.5, `${rate} steps a second`);
    const period = 1000 / DISPLAY_RATE;
    for (let i = 1; i < drawn.length; ++i) {
      assert.ok(drawn[i][0] - drawn[i - 1][0] > 1.5 * period,
                `frames ${drawn[i - 1][1]} and ${drawn[i][1]} on retraces in a row`);
    }
  });

  await t.test('the frame shown at each time is the native frame for that time', () => {
    const [firstTime, firstNumber] = drawn[0];
    for (const [time, number] of drawn) {
      const expected = firstNumber + Math.floor((time - firstTime) / STEP_MS + 1e-6);
      assert.equal(number, expected, `the frame shown at ${time.toFixed(1)} ms`);
    }
  });

  await t.test(`frame ${h.frameNumber} equals the native one`, async () => {
    const web = h.canvasRgb(await page.evaluate(() => introTest.frame));
    assert.equal(h.firstDifference(web, h.nativeFrameRgb()), -1);
  });

  await t.test('no console error', () => assert.deepEqual(errors, []));
});

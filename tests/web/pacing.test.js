'use strict';
// The web intro's pace on a 120 Hz display, in the system's headless Chromium: the page's
// animation frames come from a fake display of 120 retraces a second (requestAnimationFrame
// replaced before the page loads). The intro must show 60 steps a second, each frame for two
// retraces, the frame shown at each time being the native capture's frame for that time, and
// its frame INTRO_FRAME must still equal the native one.
//
// Environment: INTRO_SITE (the built site), INTRO_NATIVE_FRAME (the native capture's PNG of
// frame INTRO_FRAME).
const assert = require('node:assert/strict');
const {spawn, execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const puppeteer = require('puppeteer-core');

const top = path.resolve(__dirname, '../..');
const site = process.env.INTRO_SITE || path.join(top, 'build-web/site');
const frameNumber = Number(process.env.INTRO_FRAME || 300);
const nativeFrame = process.env.INTRO_NATIVE_FRAME;
const DISPLAY_RATE = 120;
const STEP_MS = 1000 / 60;

function serve() {
  const server = spawn('python3', [path.join(top, 'scripts/serve_site.py'), site, '0'],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    server.stdout.on('data', (data) => {
      const match = /http:\/\/127\.0\.0\.1:\d+\//.exec(String(data));
      if (match) resolve({server, address: match[0]});
    });
    server.on('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
}

function launch(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                           headless: true, args, protocolTimeout: 120000});
}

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

function firstDifference(a, b) {
  const length = Math.min(a.length, b.length);
  for (let i = 0; i < length; ++i) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : length;
}

test(`the web intro on a ${DISPLAY_RATE} Hz display`, {timeout: 240000}, async (t) => {
  assert.ok(nativeFrame, 'INTRO_NATIVE_FRAME is needed');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'intro-pacing-'));
  const {server, address} = await serve();
  const browser = await launch(profile);
  t.after(async () => {
    await browser.close();
    server.kill();
    fs.rmSync(profile, {recursive: true, force: true});
  });
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.evaluateOnNewDocument(fakeDisplay, DISPLAY_RATE);
  await page.goto(`${address}?capture-frame=${frameNumber}`);
  await page.waitForSelector('#dialog:not([hidden])', {timeout: 30000});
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

  await t.test(`frame ${frameNumber} equals the native one`, async () => {
    const rgba = Buffer.from(await page.evaluate(() => introTest.frame), 'base64');
    const rgb = execFileSync('convert', [nativeFrame, '-depth', '8', 'rgb:-'],
                             {maxBuffer: 1 << 24});
    const web = Buffer.alloc(rgb.length);
    for (let i = 0, o = 0; i < rgba.length; i += 4, o += 3) {
      web[o] = rgba[i];
      web[o + 1] = rgba[i + 1];
      web[o + 2] = rgba[i + 2];
    }
    assert.equal(firstDifference(web, rgb), -1);
  });

  await t.test('no console error', () => assert.deepEqual(errors, []));
});

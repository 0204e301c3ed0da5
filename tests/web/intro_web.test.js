'use strict';
// The web intro in the system's headless Chromium: the page loads without a console error,
// asks its question and starts on No; a frame of its canvas and the first seconds of sound
// its worklet played equal the native build's; a hidden page or a lost canvas context loses
// the device until it is back; Esc ends the intro with no thread left running; Yes goes full
// screen; a canvas without a 2D context shows the failure message. The frame rate is printed.
//
// Environment: INTRO_SITE (the built site), INTRO_NATIVE_FRAME (the native capture's PNG of
// frame INTRO_FRAME), INTRO_NATIVE_SOUND (the native render's WAV of INTRO_SOUND_SECONDS),
// INTRO_NAME (the intro's name, which the question shows and the page's title carries; the
// intro's own by default).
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
const soundSeconds = Number(process.env.INTRO_SOUND_SECONDS || 5);
const nativeFrame = process.env.INTRO_NATIVE_FRAME;
const nativeSound = process.env.INTRO_NATIVE_SOUND;
const name = process.env.INTRO_NAME || 'Zelquorin';
const WAV_HEADER_BYTES = 44;

const sleep = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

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

// The native frame as RGB bytes, decoded by ImageMagick.
function nativeFrameRgb() {
  return execFileSync('convert', [nativeFrame, '-depth', '8', 'rgb:-'], {maxBuffer: 1 << 24});
}

function firstDifference(a, b) {
  const length = Math.min(a.length, b.length);
  for (let i = 0; i < length; ++i) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : length;
}

test('the web intro in headless Chromium', {timeout: 240000}, async (t) => {
  assert.ok(nativeFrame && nativeSound, 'INTRO_NATIVE_FRAME and INTRO_NATIVE_SOUND are needed');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'intro-chromium-'));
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
  page.on('response', (r) => { if (r.status() >= 400) errors.push(`${r.status()} ${r.url()}`); });

  await page.goto(`${address}?capture-frame=${frameNumber}&record-sound=${soundSeconds}`);
  assert.equal(await page.evaluate(() => crossOriginIsolated), true);

  await t.test('the question appears, No starts the intro', async () => {
    await page.waitForSelector('#dialog:not([hidden])', {timeout: 30000});
    assert.equal(await page.$eval('#caption', (e) => e.textContent), 'Run in Fullscreen?!');
    assert.equal(await page.$eval('#text', (e) => e.textContent), name);
    assert.equal(await page.title(), `${name}!`);
    await page.click('#no');
    await page.waitForFunction(() => introTest.framesDrawn > 0, {timeout: 30000});
  });

  await t.test(`frame ${frameNumber} of the canvas equals the native one`, async () => {
    await page.waitForFunction(() => introTest.frame !== null, {timeout: 120000, polling: 200});
    const rgba = Buffer.from(await page.evaluate(() => introTest.frame), 'base64');
    const rgb = nativeFrameRgb();
    assert.equal(rgba.length, 800 * 600 * 4);
    const web = Buffer.alloc(rgb.length);
    for (let i = 0, o = 0; i < rgba.length; i += 4, o += 3) {
      assert.equal(rgba[i + 3], 255, 'every canvas pixel is opaque');
      web[o] = rgba[i];
      web[o + 1] = rgba[i + 1];
      web[o + 2] = rgba[i + 2];
    }
    const at = firstDifference(web, rgb);
    assert.equal(at, -1, `first differing pixel: ${Math.floor(at / 3) % 800}, ` +
                         `${Math.floor(at / 3 / 800)}`);
  });

  await t.test(`the first ${soundSeconds} s the worklet played equal the native`, async () => {
    await page.waitForFunction(() => introTest.sound !== null, {timeout: 60000, polling: 200});
    const played = Buffer.from(await page.evaluate(() => introTest.sound), 'base64');
    const rendered = fs.readFileSync(nativeSound).subarray(WAV_HEADER_BYTES);
    assert.equal(played.length, soundSeconds * 44100 * 4);
    assert.equal(rendered.length, played.length);
    const at = firstDifference(played, rendered);
    assert.equal(at, -1, `first differing sound frame: ${Math.floor(at / 4)}`);
  });

  await t.test('the frame rate', async () => {
    const rate = await page.evaluate(() => (introTest.framesDrawn - 1) * 1000 /
                                           (introTest.lastFrameTime - introTest.firstFrameTime));
    t.diagnostic(`frames per second in headless Chromium: ${rate.toFixed(1)}`);
    assert.ok(rate > 0);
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
      await sleep(200);
      const lost = await framesDrawn();
      await sleep(500);
      assert.equal(await framesDrawn(), lost, 'no frame is drawn while the device is lost');
      await page.evaluate(restore);
      await page.waitForFunction((n) => introTest.framesDrawn > n + 10, {timeout: 10000}, lost);
    });
  }

  await t.test('Esc ends the intro, with no thread left running', async () => {
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => introTest.ended !== null, {timeout: 30000});
    const ended = await page.evaluate(() => introTest.ended);
    assert.deepEqual(ended, {exitCode: 0, threadsRunning: 0});
    assert.equal(await page.$eval('#status', (e) => e.textContent), 'The intro has ended.');
    // Then the program's runtime exits and gives back every worker it ran threads on.
    await page.waitForFunction(() => PThread.runningWorkers.length === 0, {timeout: 10000});
  });

  await t.test('Yes shows the intro full screen', async () => {
    await page.goto(address);
    await page.waitForSelector('#dialog:not([hidden])', {timeout: 30000});
    await page.click('#yes');
    await page.waitForFunction(() => introTest.framesDrawn > 10, {timeout: 30000});
    assert.equal(await page.evaluate(() => document.fullscreenElement?.id), 'canvas');
  });

  await t.test('a canvas without a 2D context shows the failure message', async () => {
    const failing = await browser.newPage();
    failing.on('pageerror', (error) => errors.push(String(error)));
    await failing.evaluateOnNewDocument(() => {
      HTMLCanvasElement.prototype.getContext = () => null;
    });
    await failing.goto(address);
    await failing.waitForSelector('#dialog:not([hidden])', {timeout: 30000});
    await failing.click('#no');
    await failing.waitForFunction(() => document.getElementById('caption').textContent !==
                                        'Run in Fullscreen?!' && !dialog.hidden, {timeout: 30000});
    const caption = await failing.$eval('#caption', (e) => e.textContent);
    assert.equal(caption, 'Couldn\u00B4t set up DirectX.');
    assert.equal(await failing.$eval('#text', (e) => e.textContent), 'What the...?!');
    await failing.click('#ok');
    await failing.waitForFunction(() => introTest.ended !== null, {timeout: 30000});
    const ended = await failing.evaluate(() => introTest.ended);
    assert.deepEqual(ended, {exitCode: 0, threadsRunning: 0});
    assert.equal(await failing.evaluate(() => introTest.framesDrawn), 0);
    await failing.close();
  });

  await t.test('no console error', () => assert.deepEqual(errors, []));
});

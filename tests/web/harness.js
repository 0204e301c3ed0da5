'use strict';
// What every web test shares: the browser it runs in (INTRO_BROWSER: chromium, the default,
// firefox or webkit; scripts/web-check.sh runs the test files in each), the site served on
// 127.0.0.1, the native files compared with, and a page that collects its errors.
//
// Environment: INTRO_SITE (the built site), INTRO_NATIVE_FRAME (the native capture's PNG of
// frame INTRO_FRAME), INTRO_NATIVE_SOUND (the native render's WAV of INTRO_SOUND_SECONDS),
// INTRO_SHOTS (a folder for screenshots to look at; none are taken without it), INTRO_NAME (the
// intro's name, which the question shows and the page's title carries; the intro's own by
// default).
const {spawn, execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const {launchWebKit} = require('./webdriver');

const top = path.resolve(__dirname, '../..');
const browserName = process.env.INTRO_BROWSER || 'chromium';
const site = process.env.INTRO_SITE || path.join(top, 'build-web/site');
const frameNumber = Number(process.env.INTRO_FRAME || 300);
const soundSeconds = Number(process.env.INTRO_SOUND_SECONDS || 5);
const nativeFrame = process.env.INTRO_NATIVE_FRAME;
const nativeSound = process.env.INTRO_NATIVE_SOUND;
const name = process.env.INTRO_NAME || 'Zelquorin';
const WAV_HEADER_BYTES = 44;
// A name that is not this computer's, mapped to 127.0.0.1: a page over plain HTTP from it is
// not a secure context.
const INSECURE_HOST = 'intro.example';

const sleep = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// A folder (the site by default) on a free port of 127.0.0.1: plain (no special header, as most
// static hosts) or with the two isolating headers; with MAKER, the maker page on /maker/.
function serve({isolating = false, folder = site, maker} = {}) {
  const options = [...(isolating ? ['--isolating'] : []), ...(maker ? ['--maker', maker] : [])];
  const server = spawn('python3', [path.join(top, 'scripts/serve_site.py'), ...options, folder, '0'],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    server.stdout.on('data', (data) => {
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(String(data));
      if (match) resolve({server, address: match[0], port: Number(match[1])});
    });
    server.on('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
}

function launchChromium(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--autoplay-policy=no-user-gesture-required',
                `--host-resolver-rules=MAP ${INSECURE_HOST} 127.0.0.1`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                           headless: true, userDataDir: profile, args, protocolTimeout: 120000});
}

function launchFirefox(profile) {
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    userDataDir: profile,
    protocolTimeout: 120000,
    extraPrefsFirefox: {
      'network.dns.localDomains': INSECURE_HOST,
      'media.autoplay.default': 0,
      'media.autoplay.blocking_policy': 0,
      'full-screen-api.allow-trusted-requests-only': false,
      'full-screen-api.transition-duration.enter': '0 0',
      'full-screen-api.transition-duration.leave': '0 0',
    },
  });
}

// The browser (INTRO_BROWSER's by default) with a profile of its own, closed and removed by the
// returned close().
async function launch(name = browserName) {
  if (name === 'webkit') return launchWebKit();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `intro-${name}-`));
  const browser = await (name === 'firefox' ? launchFirefox : launchChromium)(profile);
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

// The site served plain and the browser launched, both ended when the test `t` ends.
async function servedBrowser(t) {
  const {server, address} = await serve();
  const {browser, close} = await launch();
  t.after(async () => {
    await close();
    server.kill();
  });
  return {address, browser};
}

// A new page whose console errors, uncaught errors and failed requests land in `errors`.
async function watchedPage(browser, errors) {
  const page = await browser.newPage();
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('response', (r) => { if (r.status() >= 400) errors.push(`${r.status()} ${r.url()}`); });
  return page;
}

// The page's uncaught errors that `errors` cannot have caught (WebKit's, read from the page).
async function pageErrors(page) {
  return page.pageErrors ? page.pageErrors() : [];
}

// The frame of the iframe that `selector` finds in `page`.
async function frameOf(page, selector) {
  if (page.frameOf) return page.frameOf(selector);
  return (await page.waitForSelector(selector)).contentFrame();
}

// Goes to `address` and waits for the start-up question.
async function openQuestion(page, address) {
  await page.goto(address);
  return page.waitForSelector('#dialog:not([hidden])', {timeout: 30000});
}

// BROWSER-NAME.png in INTRO_SHOTS.
async function screenshot(page, name) {
  const folder = process.env.INTRO_SHOTS;
  if (!folder) return;
  fs.mkdirSync(folder, {recursive: true});
  await page.screenshot({path: path.join(folder, `${browserName}-${name}.png`)});
}

// The native frame as RGB bytes, decoded by ImageMagick.
function nativeFrameRgb() {
  return execFileSync('convert', [nativeFrame, '-depth', '8', 'rgb:-'], {maxBuffer: 1 << 24});
}

function nativeSoundBytes() {
  return fs.readFileSync(nativeSound).subarray(WAV_HEADER_BYTES);
}

// The canvas's RGBA bytes (base64) as RGB, every pixel checked to be opaque.
function canvasRgb(base64Rgba) {
  const rgba = Buffer.from(base64Rgba, 'base64');
  const rgb = Buffer.alloc(rgba.length / 4 * 3);
  for (let i = 0, o = 0; i < rgba.length; i += 4, o += 3) {
    if (rgba[i + 3] !== 255) throw new Error(`pixel ${i / 4} of the canvas is not opaque`);
    rgb[o] = rgba[i];
    rgb[o + 1] = rgba[i + 1];
    rgb[o + 2] = rgba[i + 2];
  }
  return rgb;
}

function firstDifference(a, b) {
  const length = Math.min(a.length, b.length);
  for (let i = 0; i < length; ++i) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : length;
}

module.exports = {
  browserName, site, frameNumber, soundSeconds, nativeFrame, nativeSound, name, INSECURE_HOST,
  sleep, serve, launch, servedBrowser, watchedPage, pageErrors, frameOf, openQuestion, screenshot,
  nativeFrameRgb, nativeSoundBytes, canvasRgb, firstDifference,
};

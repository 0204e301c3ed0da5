'use strict';
// The web intro inside an <iframe> of a page from another origin (a group's home page, a blog
// post), in the browser of INTRO_BROWSER: the framed page is not cross-origin isolated, asks
// its question, starts on No, shows the native frame and plays the native sound.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const h = require('./harness');
const checks = require('./checks');

// A page that embeds `address`, as another site would.
function embeddingSite(address) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'intro-embedding-'));
  fs.writeFileSync(path.join(folder, 'index.html'), `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><link rel="icon" href="data:,">
<title>A group's home page</title></head>
<body><h1>Our new intro</h1>
<iframe id="intro" src="${address}" width="820" height="700" allow="autoplay; fullscreen"
        allowfullscreen></iframe>
</body></html>
`);
  return folder;
}

test(`the web intro in a cross-origin iframe in headless ${h.browserName}`, {timeout: 240000},
     async (t) => {
  assert.ok(h.nativeFrame && h.nativeSound, 'INTRO_NATIVE_FRAME and INTRO_NATIVE_SOUND are needed');
  const {address, browser} = await h.servedBrowser(t);
  const folder = embeddingSite(
    `${address}?capture-frame=${h.frameNumber}&record-sound=${h.soundSeconds}`);
  // The same computer under another name: another origin.
  const embedding = await h.serve({folder});
  t.after(() => {
    embedding.server.kill();
    fs.rmSync(folder, {recursive: true, force: true});
  });
  const errors = [];
  const page = await h.watchedPage(browser, errors);
  await page.goto(embedding.address.replace('127.0.0.1', 'localhost'));
  const frame = await h.frameOf(page, '#intro');

  await t.test('the question appears in the frame, which is not isolated; No starts it',
               async () => {
    await frame.waitForSelector('#dialog:not([hidden])', {timeout: 30000});
    assert.equal(await frame.evaluate(() => crossOriginIsolated), false);
    await frame.click('#no');
    await frame.waitForFunction(() => introTest.framesDrawn > 0, {timeout: 30000});
    await h.screenshot(page, 'embedded');
  });

  await t.test(`frame ${h.frameNumber} equals the native one`, async () => {
    await checks.assertFrameIsNative(frame);
  });

  await t.test('the sound equals the native', async () => {
    if (!await checks.assertSoundIsNative(frame)) {
      t.diagnostic('the sound does not run here: the sound worklet is rendered offline');
    }
  });

  await t.test('no console error', async () => {
    assert.deepEqual([...errors, ...await h.pageErrors(page)], []);
  });
});

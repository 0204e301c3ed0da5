'use strict';
// The maker page in the browser of INTRO_BROWSER, served with the site: a name, pages and a
// scroller typed and a tune given make an intro whose preview shows the native frame of the
// same content and plays the tune as xmrender renders it (where the engine has a sound device),
// whose intro.exe and site (site.zip) are make-intro.sh's byte for byte, and whose site plays
// from a plain server; a refused input shows make-intro.sh's words beside its field
// and offers nothing. Screenshots: empty, a refusal, the preview running.
// Environment (besides the harness's): INTRO_MAKER (the built maker folder), INTRO_TUNE (the
// tune to give; the intro's own is kept without it), INTRO_XMRENDER (xmrender).
const assert = require('node:assert/strict');
const test = require('node:test');
const {execFileSync, spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness');
const {makerFolder} = require('./maker_files.js');

const top = path.resolve(__dirname, '../..');
const fixtures = path.join(top, 'tests/make_intro');
const makeIntro = path.join(top, 'scripts/make-intro.sh');
const captureTemplate = path.join(top, 'build-intro/native/tools/intro-capture/intro-capture-template');
const NAME = 'Moonlit Sine Crew';
const tune = process.env.INTRO_TUNE;
const ownTune = path.join(top, 'assets/intro_module.xm');
const xmrender = process.env.INTRO_XMRENDER || path.join(top, 'build/tools/xmrender/xmrender');
const WAV_HEADER_BYTES = 44;

// make-intro.sh's intro of the test's inputs in WORK/intro, and its native frame N in
// WORK/native.
function madeByScript(work) {
  const options = ['--name', NAME, '--pages', path.join(fixtures, 'pages.txt'),
                   '--scroller', path.join(fixtures, 'scroller.txt')];
  if (tune) options.push('--tune', tune);
  execFileSync(makeIntro, [...options, '--out', 'intro'], {cwd: work, stdio: 'ignore'});
  const named = JSON.parse(fs.readFileSync(path.join(work, 'intro/site/site.json'), 'utf8'));
  execFileSync('objcopy', ['--update-section',
                           `intro_content=${path.join(work, 'intro/site', named['content.bin'])}`,
                           captureTemplate, path.join(work, 'intro-capture')]);
  execFileSync(path.join(work, 'intro-capture'), ['--frames', String(h.frameNumber), '--only',
                                                  String(h.frameNumber), '--out', 'native'],
               {cwd: work, stdio: 'ignore'});
  return path.join(work, 'native', `frame_${String(h.frameNumber).padStart(5, '0')}.png`);
}

// The files of a .zip as Python's zipfile reads them (which checks every CRC-32), into FOLDER.
function unzip(bytes, folder) {
  const archive = `${folder}.zip`;
  fs.writeFileSync(archive, bytes);
  execFileSync('python3', ['-c', 'import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n' +
                           'assert z.testzip() is None\nz.extractall(sys.argv[2])', archive, folder]);
}

// The bytes behind a download link of the page.
async function downloaded(page, id) {
  const base64 = await page.evaluate(async (id) => {
    const bytes = new Uint8Array(await (await fetch(document.getElementById(id).href)).arrayBuffer());
    let text = '';
    for (const byte of bytes) text += String.fromCharCode(byte);
    return btoa(text);
  }, id);
  return Buffer.from(base64, 'base64');
}

async function setField(page, id, text) {
  await page.$eval(`#${id}`, (field) => { field.value = ''; });
  await page.type(`#${id}`, text);
}

test('the maker in the page', async (t) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'maker-page-'));
  t.after(() => fs.rmSync(work, {recursive: true, force: true}));
  const nativeFrame = madeByScript(work);
  const {server, address} = await h.serve({maker: makerFolder});
  const {browser, close} = await h.launch();
  t.after(async () => {
    await close();
    server.kill();
  });
  const errors = [];
  const page = await h.watchedPage(browser, errors);
  await page.setViewport({width: 1500, height: 900});
  await page.goto(`${address}maker/`);
  await page.waitForFunction(() => window.makerTest && makerTest.made > 0, {timeout: 60000});
  await h.screenshot(page, 'maker-empty');

  await t.test('typed inputs and a tune make make-intro.sh\'s files', async () => {
    await setField(page, 'name', NAME);
    await setField(page, 'pages', fs.readFileSync(path.join(fixtures, 'pages.txt'), 'utf8'));
    await setField(page, 'scroller', fs.readFileSync(path.join(fixtures, 'scroller.txt'), 'utf8'));
    if (tune) await (await page.$('#tune')).uploadFile(tune);
    const exe = fs.readFileSync(path.join(work, 'intro/intro.exe'));
    await page.waitForFunction((size) => makerTest.result && makerTest.result.exe &&
                                         makerTest.result.exe.length === size &&
                                         !document.getElementById('downloads').hidden,
                               {timeout: 60000}, exe.length);
    assert.ok((await downloaded(page, 'download-exe')).equals(exe), 'intro.exe differs');
    unzip(await downloaded(page, 'download-site'), path.join(work, 'site'));
    const expected = fs.readdirSync(path.join(work, 'intro/site')).sort();
    assert.deepEqual(fs.readdirSync(path.join(work, 'site/site')).sort(), expected);
    for (const file of expected) {
      assert.ok(fs.readFileSync(path.join(work, 'site/site', file))
                  .equals(fs.readFileSync(path.join(work, 'intro/site', file))), `${file} differs`);
    }
  });

  let preview = null;
  await t.test(`the preview shows the native frame ${h.frameNumber}`, async () => {
    preview = await h.frameOf(page, '#preview');
    await preview.waitForSelector('#dialog:not([hidden])', {timeout: 30000});
    await preview.evaluate((frame, seconds) => {
      introTest.captureFrame = frame;
      introTest.recordSeconds = seconds;
    }, h.frameNumber, h.soundSeconds);
    await preview.click('#no');
    await preview.waitForFunction(() => introTest.frame !== null, {timeout: 120000, polling: 200});
    await h.screenshot(page, 'maker-preview');
    const web = h.canvasRgb(await preview.evaluate(() => introTest.frame));
    const native = execFileSync('convert', [nativeFrame, '-depth', '8', 'rgb:-'],
                                {maxBuffer: 1 << 24});
    const at = h.firstDifference(web, native);
    assert.equal(at, -1, `first differing pixel: ${Math.floor(at / 3) % 800}, ` +
                         `${Math.floor(at / 3 / 800)}`);
  });

  await t.test('the preview plays the tune as xmrender renders it', async (t) => {
    if (!await preview.evaluate(() => introTest.soundContext.state === 'running')) {
      t.skip('the sound does not run here (no sound device)');
      return;
    }
    await preview.waitForFunction(() => introTest.sound !== null, {timeout: 60000, polling: 200});
    const played = Buffer.from(await preview.evaluate(() => introTest.sound), 'base64');
    const rendered = path.join(work, 'rendered.wav');
    execFileSync(xmrender, ['--quiet', '--seconds', String(h.soundSeconds), tune || ownTune,
                            rendered]);
    const at = h.firstDifference(played, fs.readFileSync(rendered).subarray(WAV_HEADER_BYTES));
    assert.equal(at, -1, `first differing sound frame: ${Math.floor(at / 4)}`);
  });

  await t.test('a refused input shows its line beside its field and offers nothing', async () => {
    fs.writeFileSync(path.join(work, 'pages.txt'), 'greetings,\nto all\n');
    const script = spawnSync(makeIntro, ['--pages', 'pages.txt', '--out', 'refused'],
                             {cwd: work, encoding: 'utf8'});
    await setField(page, 'pages', 'greetings,\nto all\n');
    await page.waitForSelector('#pages-message:not([hidden])', {timeout: 30000});
    const shown = await page.$eval('#pages-message', (e) => e.textContent);
    assert.equal(`make-intro.sh: ${shown.split('\n')[0]}\n`, script.stderr);
    assert.match(shown, /\^ line 1, column 10$/);
    assert.equal(await page.$eval('#downloads', (e) => e.hidden), true);
    await h.screenshot(page, 'maker-refusal');
  });

  await t.test('the downloaded site plays from a plain server', async () => {
    const site = await h.serve({folder: path.join(work, 'site/site')});
    t.after(() => site.server.kill());
    const played = await h.watchedPage(browser, errors);
    await h.openQuestion(played, site.address);
    assert.equal(await played.title(), `${NAME}!`);
    await played.click('#no');
    await played.waitForFunction(() => introTest.framesDrawn > 0, {timeout: 30000});
    await played.close();
  });
  await t.test('no console error', async () => {
    assert.deepEqual([...errors, ...await h.pageErrors(page)], []);
  });
});

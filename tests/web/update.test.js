'use strict';
// A site updated over an older one, on a plain server that sends no Cache-Control (so that the
// browser may keep files it fetched for a while, as it does with those of a stock nginx), in
// the browser of INTRO_BROWSER: the files of one build are 40 days old when the next build,
// itself 35 days old, replaces them. On the visit, on a reload and in a new page the browser
// then runs the next build, and only its files. A build whose program is missing from the
// server (half uploaded) says to reload.
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const zlib = require('node:zlib');
const h = require('./harness');

const DAY_SECONDS = 24 * 60 * 60;
// A WebAssembly custom section named "next": a program that differs from the built one only
// in bytes that nothing reads.
const NEXT_SECTION = Buffer.from([0, 5, 4, ...Buffer.from('next')]);

// The site's files under their own names (site.json maps them to their content names).
function unnamedCopy(folder) {
  const names = JSON.parse(fs.readFileSync(path.join(h.site, 'site.json'), 'utf8'));
  fs.mkdirSync(folder);
  fs.copyFileSync(path.join(h.site, 'index.html'), path.join(folder, 'index.html'));
  for (const [own, named] of Object.entries(names)) {
    fs.copyFileSync(path.join(h.site, named), path.join(folder, own));
  }
}

// The next build: the page's script and the program changed, the files named again.
function nextBuild(folder) {
  unnamedCopy(folder);
  fs.appendFileSync(path.join(folder, 'intro_page.js'), "introTest.build = 'next';\n");
  const wasm = path.join(folder, 'intro.wasm.gz');
  const program = zlib.gunzipSync(fs.readFileSync(wasm));
  fs.writeFileSync(wasm, zlib.gzipSync(Buffer.concat([program, NEXT_SECTION])));
  execFileSync('python3', [path.join(__dirname, '../../scripts/name_site_files.py'), folder]);
}

// Puts the files of `from` into `served` in place of those there, all `days` old.
function publish(from, served, days) {
  fs.rmSync(served, {recursive: true, force: true});
  fs.cpSync(from, served, {recursive: true});
  const time = Date.now() / 1000 - days * DAY_SECONDS;
  for (const name of fs.readdirSync(served)) fs.utimesSync(path.join(served, name), time, time);
}

// The site's files that the page has fetched, by name.
function filesFetched(page) {
  return page.evaluate(() => performance.getEntriesByType('resource')
    .map((entry) => new URL(entry.name).pathname.slice(1)).filter((name) => name.includes('.')));
}

test(`an updated site in headless ${h.browserName}`, {timeout: 240000}, async (t) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'intro-update-'));
  const [first, next, served] = ['first', 'next', 'served'].map((name) => path.join(work, name));
  fs.cpSync(h.site, first, {recursive: true});
  nextBuild(next);
  publish(first, served, 40);
  const {server, address} = await h.serve({folder: served});
  const {browser, close} = await h.launch();
  t.after(async () => {
    await close();
    server.kill();
    fs.rmSync(work, {recursive: true, force: true});
  });
  const errors = [];
  let page = await h.watchedPage(browser, errors);

  await t.test('the first build plays', async () => {
    await h.openQuestion(page, address);
    assert.equal(await page.evaluate(() => introTest.build ?? null), null);
  });

  const nextFiles = fs.readdirSync(next);
  const visits = [
    ['the visit', () => h.openQuestion(page, address)],
    ['a reload', async () => {
      await page.reload();
      await page.waitForSelector('#dialog:not([hidden])', {timeout: 30000});
    }],
    ['a new page', async () => {
      await page.close();
      page = await h.watchedPage(browser, errors);
      await h.openQuestion(page, address);
    }],
  ];
  for (const [what, visit] of visits) {
    await t.test(`after the update, ${what} plays the next build and only its files`, async () => {
      if (what === 'the visit') publish(next, served, 35);
      await visit();
      assert.equal(await page.evaluate(() => introTest.build), 'next');
      for (const name of await filesFetched(page)) assert.ok(nextFiles.includes(name), name);
      await page.click('#no');
      await page.waitForFunction(() => introTest.framesDrawn > 10, {timeout: 30000});
    });
  }

  await t.test('a build whose program is missing says to reload', async () => {
    const manifest = path.join(served, 'site.json');
    const names = JSON.parse(fs.readFileSync(manifest, 'utf8'));
    fs.writeFileSync(manifest, JSON.stringify({...names, 'intro.wasm.gz': 'intro.0.wasm.gz'}));
    await page.goto(address);
    await page.waitForFunction(() => /could not be loaded\. Reload the page to try again\./
      .test(document.getElementById('status').textContent), {timeout: 20000});
    assert.equal(await page.$eval('#dialog', (e) => e.hidden), true);
    errors.length = 0;  // the missing file's 404
  });

  await t.test('no console error', async () => {
    assert.deepEqual([...errors, ...await h.pageErrors(page)], []);
  });
});

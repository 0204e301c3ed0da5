'use strict';
// Where the site is hosted: a server that sends the isolating headers plays it as well; where
// nothing can work (a file, plain HTTP on a name that is not this computer's, a browser without
// gzip streams) the page says what is needed, and where a file of the site cannot be had it
// says to reload; either way it starts no program and has no uncaught error.
const assert = require('node:assert/strict');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const test = require('node:test');
const h = require('./harness');

function withoutGzipStreams() {
  delete window.DecompressionStream;
}

// The program's WebAssembly is gone from the server.
function withoutProgram() {
  const fetchFile = window.fetch;
  window.fetch = (name, ...rest) => (String(name).includes('.wasm') ? Promise.resolve(
    new Response('', {status: 404})) : fetchFile(name, ...rest));
}

test(`hosting the site in headless ${h.browserName}`, {timeout: 180000}, async (t) => {
  const plain = await h.serve();
  const isolating = await h.serve({isolating: true});
  const {browser, close} = await h.launch();
  t.after(async () => {
    await close();
    plain.server.kill();
    isolating.server.kill();
  });

  await t.test('a server with the isolating headers plays it as well', async () => {
    const errors = [];
    const page = await h.watchedPage(browser, errors);
    await h.openQuestion(page, isolating.address);
    assert.equal(await page.evaluate(() => crossOriginIsolated), true);
    await page.click('#no');
    await page.waitForFunction(() => introTest.framesDrawn > 10, {timeout: 30000});
    assert.deepEqual(errors, []);
    await page.close();
  });

  const refusals = [
    ['a file', pathToFileURL(path.join(h.site, 'index.html')).href, null,
     /through a web server.*python3 -m http\.server/],
    ['plain HTTP on a name that is not this computer\'s',
     `http://${h.INSECURE_HOST}:${plain.port}/`, null, /only over HTTPS.*localhost/],
    ['a browser without gzip streams', plain.address, withoutGzipStreams,
     /needs WebAssembly, Web Audio worklets and gzip streams/],
    ['a file of the site that cannot be had', plain.address, withoutProgram,
     /could not be loaded\. Reload the page to try again\./],
  ];
  for (const [where, address, prepare, message] of refusals) {
    await t.test(`${where}: the page says what is needed`, async () => {
      const errors = [];
      const page = await h.watchedPage(browser, errors);
      if (prepare) await page.evaluateOnNewDocument(prepare);
      await page.goto(address);
      const told = (source) => new RegExp(source).test(document.getElementById('status').textContent);
      await page.waitForFunction(told, {timeout: 20000}, message.source);
      await h.sleep(300);
      assert.equal(await page.evaluate(() => typeof createIntro), 'undefined');
      assert.equal(await page.$eval('#dialog', (e) => e.hidden), true);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});
